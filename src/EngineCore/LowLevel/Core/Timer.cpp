#include "EngineCore/LowLevel/Core/Timer.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace Corvane::EngineCore {

namespace {

using Seconds = std::chrono::duration<double>;

class MonotonicClock final : public Clock {
public:
    double Now() override { return Seconds(std::chrono::steady_clock::now().time_since_epoch()).count(); }
    void Sleep(double seconds) override { std::this_thread::sleep_for(Seconds(seconds)); }
};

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
