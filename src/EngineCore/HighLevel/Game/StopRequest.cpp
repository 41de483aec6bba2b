#include "EngineCore/HighLevel/Game/StopRequest.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace Corvane::EngineCore {

namespace {

// Made before main, since a signal handler may not make it.
const int descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
std::atomic<bool> raised = false;
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

} // namespace

void StopRequest::Raise()
{
    const int interruptedError = errno;
    raised.store(true);
    const uint64_t one = 1;
    if (descriptor >= 0) {
        [[maybe_unused]] const auto written = write(descriptor, &one, sizeof one);
    }
    errno = interruptedError;
}

bool StopRequest::IsRaised()
{
    return raised.load(std::memory_order_relaxed);
}

void StopRequest::Clear()
{
    raised.store(false);
    uint64_t count = 0;
    if (descriptor >= 0) {
        [[maybe_unused]] const auto taken = read(descriptor, &count, sizeof count);
    }
}

int StopRequest::GetDescriptor()
{
    return descriptor;
}

} // namespace Corvane::EngineCore
