#include "EngineCore/LowLevel/Core/Timer.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <poll.h>
#include <thread>

namespace Corvane::EngineCore {

namespace {

using Seconds = std::chrono::duration<double>;

class MonotonicClock final : public Clock {
public:
    double Now() override { return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count(); }
    void Sleep(double seconds) override { std::this_thread::sleep_for(Seconds(seconds)); }
    bool SleepUnlessWoken(double seconds, int wakeDescriptor) override;
};

bool MonotonicClock::SleepUnlessWoken(double seconds, int wakeDescriptor)
{
    if (wakeDescriptor < 0) {
        Sleep(seconds);
        return false;
    }
    // A signal's handler interrupts the wait, and may be what wakes it.
    const double end = Now() + seconds;
    constexpr double kLongestRound = 3600;
    for (double left = seconds; left > 0; left = end - Now()) {
        const double round = std::min(left, kLongestRound);
        const double whole = std::floor(round);
        const timespec timeout{time_t(whole), long((round - whole) * 1e9)};
        pollfd wake{wakeDescriptor, POLLIN, 0};
        if (const int ready = ppoll(&wake, 1, &timeout, nullptr); ready > 0)
            return true;
        else if (ready < 0 && errno != EINTR)
            return false;
    }
    return false;
}

constinit MonotonicClock monotonicClock;
constinit std::atomic<Clock*> currentClock = &monotonicClock;

} // namespace

Clock& Clock::Get()
{
    return *currentClock;
}

void Clock::Set(Clock* clock)
{
    currentClock = clock ? clock : &monotonicClock;
}

void Timer::Reset()
{
    m_start = Clock::Get().Now();
    m_elapsed = 0.0f;
}

float Timer::Update()
{
    m_elapsed = float(Clock::Get().Now() - m_start);
    return m_elapsed;
}

} // namespace Corvane::EngineCore
