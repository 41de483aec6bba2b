// While it lives, engine time moves only when the test says so, or when the engine sleeps.
#pragma once

#include "EngineCore/LowLevel/Core/Timer.h"

#include <atomic>

namespace Corvane::Testing {

class DrivenClock : public EngineCore::Clock {
public:
    DrivenClock() { Set(this); }
    ~DrivenClock() override { Set(nullptr); }

    void Advance(double seconds) { m_now += seconds; }

    double Now() override { return m_now; }
    void Sleep(double seconds) override { Advance(seconds); }

private:
    std::atomic<double> m_now = 0.0;
};

} // namespace Corvane::Testing
