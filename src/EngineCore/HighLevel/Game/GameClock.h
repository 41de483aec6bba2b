// A game's time step, in seconds: measured once for each rendered frame, and used by the next frame's step.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Queue.h"
#include "EngineCore/LowLevel/Core/Timer.h"

namespace Corvane::EngineCore {

class GameClock {
public:
    // Everything but the last and the average frame time.
    void Reset();
    // Pauses when the frame was shorter than the minimum (see StopRequest).
    void Update();

    float GetFrameTime() const { return m_frameTime; }
    // Of the recent frames, without the shortest and the longest.
    float GetAverageFrameTime() const { return m_averageFrameTime; }
    float GetAverageFrameRate() const { return m_averageFrameTime != 0.0f ? 1.0f / m_averageFrameTime : 0.0f; }
    void ResetAverageFrameTime(uint32_t sampleCount);
    // For the first frame after a reset, which has nothing measured to go by.
    void SetFrameTime(float seconds) { m_frameTime = m_averageFrameTime = seconds; }

    float GetTotalFrameTime() const { return m_totalFrameTime; }
    float GetMinFrameTime() const { return m_minFrameTime; }
    float GetMaxFrameTime() const { return m_maxFrameTime; }
    float GetFrameTimeFactor() const { return m_factor; }
    void SetTotalFrameTime(float seconds) { m_totalFrameTime = std::max(0.0f, seconds); }
    void SetMinFrameTime(float seconds) { m_minFrameTime = std::max(kShortestFrameTime, seconds); }
    void SetMaxFrameTime(float seconds) { m_maxFrameTime = std::min(1.0f, seconds); }
    void SetFrameTimeFactor(float factor) { m_factor = std::max(0.0f, factor); }

private:
    static constexpr float kShortestFrameTime = 0.0001f;
    static constexpr float kDefaultMaxFrameTime = 0.1f;

    float ComputeAverage() const;

    Timer m_timer;
    Queue<float> m_samples;
    float m_frameTime = 0.03f;
    float m_averageFrameTime = m_frameTime;
    float m_totalFrameTime = 0.0f;
    float m_minFrameTime = kShortestFrameTime;
    float m_maxFrameTime = kDefaultMaxFrameTime;
    float m_factor = 1.0f;
};

} // namespace Corvane::EngineCore
