#include "EngineCore/HighLevel/Game/StopRequest.h"

#include "EngineCore/LowLevel/Core/Timer.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <unistd.h>

namespace Corvane::EngineCore {

namespace {

using namespace std::chrono_literals;

constexpr auto kLookoutPeriod = 100ms;
constexpr double kLookoutSeconds = std::chrono::duration<double>(kLookoutPeriod).count();

// Made before main, since a signal handler may not make it.
const int descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
std::atomic<bool> raised = false;
static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");

// Main thread only. Without the descriptors that it needs, a pause wakes for the request alone.
struct Watch {
    StopRequest::Lookout lookout;
    int hostDescriptor = -1;
    int set = -1;    // readable when the request, the host's descriptor or the period is
    int period = -1; // a timer
};
Watch watch;

bool Watches(int set, int member)
{
    epoll_event event{.events = EPOLLIN, .data = {.fd = member}};
    return member >= 0 && epoll_ctl(set, EPOLL_CTL_ADD, member, &event) == 0;
}

void MakeSet()
{
    const int set = epoll_create1(EPOLL_CLOEXEC);
    const int period = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (set >= 0 && Watches(set, descriptor) && Watches(set, period)) {
        watch.set = set;
        watch.period = period;
        return;
    }
    for (const int made : {set, period})
        if (made >= 0)
            close(made);
}

void SetPeriod(bool running)
{
    constexpr long kNanoseconds = std::chrono::nanoseconds(kLookoutPeriod).count();
    constexpr timespec kInterval{kNanoseconds / 1'000'000'000, kNanoseconds % 1'000'000'000};
    const itimerspec timer{.it_interval = running ? kInterval : timespec{},
                           .it_value = running ? kInterval : timespec{}};
    timerfd_settime(watch.period, 0, &timer, nullptr);
}

void Drain(int readable)
{
    uint64_t count = 0;
    if (readable >= 0) {
        [[maybe_unused]] const auto taken = read(readable, &count, sizeof count);
    }
}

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
    Drain(descriptor);
}

int StopRequest::GetDescriptor()
{
    return descriptor;
}

void StopRequest::SetLookout(Lookout lookout, int hostDescriptor)
{
    if (watch.set < 0 && lookout)
        MakeSet();
    if (watch.hostDescriptor >= 0)
        epoll_ctl(watch.set, EPOLL_CTL_DEL, watch.hostDescriptor, nullptr);
    watch.hostDescriptor = lookout && watch.set >= 0 && Watches(watch.set, hostDescriptor) ? hostDescriptor : -1;
    watch.lookout = lookout;
}

// The host's events that came before the pause may wait already where its descriptor does not show them: it looks at
// once, and then again with the period. A pause no longer than the period, as a frame's usually is, leaves the host
// alone: its own loop looks when the pause ends.
void StopRequest::Pause(double seconds)
{
    if (IsRaised() || seconds <= 0)
        return;
    const bool looks = seconds > kLookoutSeconds;
    const bool watching = looks && watch.lookout && watch.set >= 0;
    if (looks)
        watch.lookout();
    if (watching)
        SetPeriod(true);

    Clock& clock = Clock::Get();
    const double end = clock.Now() + seconds;
    for (double left = seconds; left > 0 && !IsRaised(); left = end - clock.Now()) {
        if (!clock.SleepUnlessWoken(left, watching ? watch.set : descriptor))
            break;
        Drain(watch.period);
        // A raise that a clear overtook leaves the descriptor readable, which would end every pause at once.
        if (!IsRaised())
            Drain(descriptor);
        if (watching)
            watch.lookout();
    }
    if (watching) {
        SetPeriod(false);
        Drain(watch.period);
    }
}

// The system's clock, since the one that a test drives does not move while a task runs.
void StopRequest::LongTask::ReadClock()
{
    if (!watch.lookout)
        return;
    const double now = std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    if (m_nextLook == 0.0) {
        m_nextLook = now + kLookoutSeconds;
    } else if (now >= m_nextLook) {
        m_nextLook = now + kLookoutSeconds;
        watch.lookout();
    }
}

} // namespace Corvane::EngineCore
