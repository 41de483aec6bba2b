#include "EngineCore/LowLevel/Core/Math/WaveFunction.h"

#include "EngineCore/LowLevel/Core/Math/Math.h"

namespace Corvane::EngineCore {

namespace {

// The fraction of the period lies in (-1, 1): it is negative before time 0.
float Shape(WaveType type, float fraction)
{
    const float angle = Math::kTwoPi * fraction;
    switch (type) {
    case WaveType::Constant: return 1.0f;
    case WaveType::Sinus: return std::sin(angle);
    case WaveType::Triangle: return fraction < 0.5f ? 4.0f * fraction - 1.0f : 3.0f - 4.0f * fraction;
    case WaveType::Square: return fraction < 0.5f ? 1.0f : -1.0f;
    case WaveType::Sawtooth: return fraction;
    case WaveType::SawtoothInv: return 1.0f - fraction;
    case WaveType::SinusNoise: return std::sin(2.0f * angle) * std::sin(angle) * std::sin(10.0f * angle);
    }
    return 0.0f;
}

} // namespace

float WaveFunction::Evaluate(float seconds) const
{
    return base + Shape(type, std::fmod(phase + seconds * frequency, 1.0f)) * amplitude;
}

} // namespace Corvane::EngineCore
