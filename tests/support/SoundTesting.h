// Tones to play and ways to measure what a loopback device mixed, for the tests that listen.
#pragma once

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace Corvane::Testing {

constexpr uint32_t kMixRate = 44100;

// A sine of so many hertz, at an amplitude of 1 for full scale.
inline std::vector<int16_t> Tone(double hertz, size_t frames, double amplitude = 0.5, uint32_t rate = kMixRate)
{
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = int16_t(std::lround(32767 * amplitude * std::sin(2 * M_PI * hertz * double(i) / rate)));
    return samples;
}

inline std::span<const uint8_t> AsBytes(std::span<const int16_t> samples)
{
    return {reinterpret_cast<const uint8_t*>(samples.data()), samples.size_bytes()};
}

inline float Peak(std::span<const float> frames)
{
    float peak = 0;
    for (const float frame : frames)
        peak = std::max(peak, std::abs(frame));
    return peak;
}

} // namespace Corvane::Testing
