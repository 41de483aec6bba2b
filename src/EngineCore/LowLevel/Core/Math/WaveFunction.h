// A periodic function of time, which modulates opacities and material parameters.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

// Files and scripts hold these values. Any other one leaves a wave at its base.
enum class WaveType : uint8_t { Constant, Sinus, Triangle, Square, Sawtooth, SawtoothInv, SinusNoise };

struct WaveFunction {
    WaveType type = WaveType::Constant;
    float base = 0.0f;
    float amplitude = 0.0f;
    float phase = 0.0f;     // in periods
    float frequency = 0.0f; // periods per second

    constexpr bool operator==(const WaveFunction&) const = default;

    float Evaluate(float seconds) const;
};

} // namespace Corvane::EngineCore
