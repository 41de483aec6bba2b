#include "EngineCore/HighLevel/Game/GameClock.h"

#include "EngineCore/HighLevel/Game/StopRequest.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kMinSampleCount = 3;
constexpr uint32_t kDefaultSampleCount = 16;
constexpr uint32_t kMaxSampleCount = 64;

} // namespace

void GameClock::Reset()
{
    m_timer.Reset();
    ResetAverageFrameTime(kDefaultSampleCount);
    m_totalFrameTime = 0.0f;
    m_minFrameTime = kShortestFrameTime;
    m_maxFrameTime = kDefaultMaxFrameTime;
    m_factor = 1.0f;
}

void GameClock::ResetAverageFrameTime(uint32_t sampleCount)
{
    sampleCount = std::clamp(sampleCount, kMinSampleCount, kMaxSampleCount);
    if (sampleCount == m_samples.GetCapacity())
        m_samples.Empty();
    else
        m_samples.Create(sampleCount);
}

void GameClock::Update()
{
    const float measured = m_timer.Update() * m_factor;
    // However long a game asks to wait, a request to stop ends the wait.
    if (const auto milliseconds = Saturate<uint32_t>((m_minFrameTime - measured) * 1000.0f))
        StopRequest::Pause(milliseconds / 1000.0);
    m_timer.Reset();

    // The minimum wins when the two limits cross.
    m_frameTime = std::max(m_minFrameTime, std::min(m_maxFrameTime, measured));
    m_totalFrameTime += m_frameTime;
    if (m_samples.IsFull())
        m_samples.PopFirst();
    m_samples.PushBack(m_frameTime);
    m_averageFrameTime = ComputeAverage();
}

float GameClock::ComputeAverage() const
{
    const auto sample = [&](uint32_t index) { return *m_samples.GetAt(index); };
    uint32_t shortest = 0, longest = 0;
    for (uint32_t i = 1; i < m_samples.GetCount(); ++i) {
        shortest = sample(i) < sample(shortest) ? i : shortest;
        longest = sample(i) > sample(longest) ? i : longest;
    }

    float sum = 0.0f;
    uint32_t count = 0;
    for (uint32_t i = 0; i < m_samples.GetCount(); ++i) {
        if (i != shortest && i != longest) {
            sum += sample(i);
            ++count;
        }
    }
    return count != 0 ? sum / float(count) : m_frameTime;
}

} // namespace Corvane::EngineCore
