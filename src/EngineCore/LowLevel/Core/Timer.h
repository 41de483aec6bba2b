// Timer measures seconds since its last reset. All timers, and the pause that limits the frame rate, go through one
// Clock, which a test or a tool can replace in order to drive time itself.
#pragma once

#include <atomic>
#include <cstdint>

namespace Corvane::EngineCore {

class Clock {
public:
    virtual ~Clock() = default;

    // Seconds from an arbitrary start. Never goes back.
    virtual double Now() = 0;
    virtual void Sleep(double seconds) = 0;
    // As Sleep, but ends early, answering true, once the descriptor can be read. A clock whose time moves only when
    // told ignores it.
    virtual bool SleepUnlessWoken(double seconds, int wakeDescriptor)
    {
        (void)wakeDescriptor;
        Sleep(seconds);
        return false;
    }

    static Clock& Get();
    // Not owned. Null returns to the system's monotonic clock.
    static void Set(Clock* clock);
};

// Time that moves only when told, by whole steps, so that what is measured with it does not depend on how fast the
// machine is. Sleeping passes no time. Steps come from one thread; any thread may read.
class SteppedClock final : public Clock {
public:
    explicit SteppedClock(double stepSeconds) : m_stepSeconds(stepSeconds) {}

    void Step() { ++m_steps; }

    double Now() override { return double(m_steps) * m_stepSeconds; }
    void Sleep(double) override {}

private:
    const double m_stepSeconds;
    std::atomic<uint64_t> m_steps = 0;
};

class Timer {
public:
    Timer() { Reset(); }

    void Reset();
    // Reads the clock. The start does not move, so to measure frame by frame, reset after each reading.
    float Update();
    // As of the last Update.
    float GetElapsed() const { return m_elapsed; }

private:
    double m_start = 0.0;
    float m_elapsed = 0.0f;
};

} // namespace Corvane::EngineCore
