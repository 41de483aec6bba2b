#include "EngineCore/HighLevel/Game/StopRequest.h"

#include "EngineCore/External/LUA/LuaInterrupt.h"
#include "EngineCore/LowLevel/Core/Timer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <thread>
#include <unistd.h>

namespace Corvane::EngineCore {

namespace {

using namespace std::chrono_literals;

constexpr auto kLookoutPeriod = 100ms;
constexpr double kLookoutSeconds = std::chrono::duration<double>(kLookoutPeriod).count();
constexpr int64_t kLookoutNanoseconds = std::chrono::nanoseconds(kLookoutPeriod).count();

int64_t ToNanoseconds(double seconds)
{
    return static_cast<int64_t>(seconds * 1e9);
}

// Made before main, since a signal handler may not make it.
const int descriptor = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
// The beginning of the farewell that a game says, 0 while none is said.
std::atomic<int64_t> farewellBeginning = 0;
// Whether the request that stands has given a farewell its time: once is enough, so that games that say farewell one
// after another cannot hold the end for half a second each.
std::atomic<bool> farewellTimeGiven = false;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int64_t>::is_always_lock_free,
              "a signal handler uses them");

// Main thread only. Without the descriptors that it needs, a pause wakes for the request alone.
struct Watch {
    StopRequest::Lookout lookout;
    int hostDescriptor = -1;
    int set = -1;    // readable when the request, the host's descriptor or the period is
    int period = -1; // a timer
};
Watch watch;

// When the host last looked at its events, by itself or through the lookout. The watch reads it.
std::atomic<int64_t> lastLook = 0;

void CallLookout()
{
    watch.lookout();
    lastLook.store(LuaInterrupt::Now(), std::memory_order_relaxed);
}

// Looks in on a script that holds the main thread while the host's events wait: the script calls the lookout.
class ScriptWatch {
public:
    ~ScriptWatch() { Stop(); }

    void Start()
    {
        if (m_thread.joinable())
            return;
        m_ending = false;
        m_thread = std::thread([this] { Run(); });
    }

    void Stop()
    {
        if (!m_thread.joinable())
            return;
        {
            const std::lock_guard lock(m_mutex);
            m_ending = true;
        }
        m_woken.notify_one();
        m_thread.join();
    }

private:
    // Twice in a period, so that a script is looked in on once a period.
    void Run()
    {
        std::unique_lock lock(m_mutex);
        while (!m_woken.wait_for(lock, kLookoutPeriod / 2, [this] { return m_ending; })) {
            const bool inScript = LuaInterrupt::GetOutermostCallMarks() % 2 == 1;
            if (inScript && LuaInterrupt::Now() - lastLook.load(std::memory_order_relaxed) >= kLookoutNanoseconds)
                LuaInterrupt::LookIn();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_woken;
    bool m_ending = false;
    std::thread m_thread;
};
ScriptWatch scriptWatch;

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
    if (!s_raised.exchange(true)) {
        int64_t end = LuaInterrupt::Now() + ToNanoseconds(kGrace);
        if (const int64_t farewell = farewellBeginning.load(); farewell != 0) {
            end = std::max(end, farewell + ToNanoseconds(kFarewellTime));
            farewellTimeGiven.store(true);
        }
        LuaInterrupt::EndScriptsAt(end);
    }
    const uint64_t one = 1;
    if (descriptor >= 0) {
        [[maybe_unused]] const auto written = write(descriptor, &one, sizeof one);
    }
    errno = interruptedError;
}

void StopRequest::Clear()
{
    s_raised.store(false);
    farewellTimeGiven.store(false);
    LuaInterrupt::LiftDeadline();
    Drain(descriptor);
}

void StopRequest::BeginFarewell()
{
    if (IsRaised())
        LuaInterrupt::EndScriptsAt(LuaInterrupt::Now() + ToNanoseconds(kFarewellTime));
}

// A request that came before the farewell began, as a window's close between the frame that asked to quit and the next
// one, which says the farewell, leaves the first farewell after it the same time. The beginning is stored first, so
// that a request that comes meanwhile sees it.
StopRequest::Farewell::Farewell() : m_outer(farewellBeginning.load())
{
    if (m_outer != 0)
        return;
    const int64_t beginning = LuaInterrupt::Now();
    farewellBeginning.store(beginning);
    if (IsRaised() && !farewellTimeGiven.exchange(true))
        LuaInterrupt::EndScriptsAt(beginning + ToNanoseconds(kFarewellTime));
}

StopRequest::Farewell::~Farewell()
{
    farewellBeginning.store(m_outer);
}

bool StopRequest::IsFarewell()
{
    return farewellBeginning.load(std::memory_order_relaxed) != 0;
}

bool StopRequest::IsOverdue()
{
    return IsRaised() && LuaInterrupt::IsPastDeadline();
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
    if (lookout) {
        NoteHostLooked();
        LuaInterrupt::SetLookout(CallLookout);
        scriptWatch.Start();
    } else {
        scriptWatch.Stop();
        LuaInterrupt::SetLookout(nullptr);
    }
}

void StopRequest::NoteHostLooked()
{
    lastLook.store(LuaInterrupt::Now(), std::memory_order_relaxed);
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
        CallLookout();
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
            CallLookout();
    }
    if (watching) {
        SetPeriod(false);
        Drain(watch.period);
    }
}

// The system's clock, since the one that a test drives does not move while a task runs.
int64_t StopRequest::LongTask::GetFirstLook()
{
    return watch.lookout ? LuaInterrupt::Now() + kLookoutNanoseconds : 0;
}

void StopRequest::LongTask::ReadClock()
{
    if (!watch.lookout)
        return;
    if (const int64_t now = LuaInterrupt::Now(); now >= m_nextLook) {
        m_nextLook = now + kLookoutNanoseconds;
        CallLookout();
    }
}

} // namespace Corvane::EngineCore
