// How long frames take and how much of the engine's memory is in use while they run, as the tests of transfers measure
// them. Memory is sampled on a thread of its own, so that what a worker holds between two frames is seen too.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Memory.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace Corvane::Testing {

// Times are those of an optimised build. An unoptimised one, with its sanitizers, copies several times slower, and a
// bound on time is this many times as wide there.
#ifdef NDEBUG
inline constexpr double kBuildSlowness = 1.0;
#else
inline constexpr double kBuildSlowness = 10.0;
#endif

class FrameMeter {
public:
    FrameMeter() : m_base(EngineCore::Memory::GetUsedMemory()), m_peak(m_base)
    {
        m_sampler = std::jthread([this](std::stop_token stop) {
            while (!stop.stop_requested()) {
                Sample();
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }

    template <class Frame>
    void Run(Frame frame)
    {
        const auto start = std::chrono::steady_clock::now();
        frame();
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        m_longestMs = std::max(m_longestMs, ms);
        m_totalMs += ms;
        ++m_frames;
        Sample();
    }

    // Ends the sampling, before the test itself takes memory.
    void Stop()
    {
        m_sampler.request_stop();
        if (m_sampler.joinable())
            m_sampler.join();
    }

    double GetLongestMs() const { return m_longestMs; }
    double GetMeanMs() const { return m_frames ? m_totalMs / m_frames : 0.0; }
    // Above what was in use when the meter was made.
    size_t GetPeakMemory() const { return m_peak.load() - std::min(m_base, m_peak.load()); }

    EngineCore::String Describe() const
    {
        return EngineCore::String::Format("%d frames, mean %.3f ms, longest %.3f ms, memory peak %.1f MiB", m_frames,
                                          GetMeanMs(), m_longestMs, double(GetPeakMemory()) / (1 << 20));
    }

private:
    void Sample()
    {
        const size_t used = EngineCore::Memory::GetUsedMemory();
        size_t peak = m_peak.load();
        while (used > peak && !m_peak.compare_exchange_weak(peak, used)) {
        }
    }

    const size_t m_base;
    std::atomic<size_t> m_peak;
    double m_longestMs = 0.0;
    double m_totalMs = 0.0;
    int m_frames = 0;
    std::jthread m_sampler; // last, so that it stops before the rest goes
};

} // namespace Corvane::Testing
