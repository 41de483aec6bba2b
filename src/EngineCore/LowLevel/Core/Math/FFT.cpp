#include "EngineCore/LowLevel/Core/Math/FFT.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <utility>

namespace Corvane::EngineCore::FFT {

uint32_t ReverseBits(uint32_t index, uint32_t bits)
{
    uint32_t reversed = 0;
    for (uint32_t bit = 0; bit < bits; ++bit, index >>= 1)
        reversed = (reversed << 1) | (index & 1);
    return reversed;
}

// Each twiddle factor comes from the sine and cosine themselves: a recurrence would lose a few bits per step, which
// shows in the quiet bins of a long transform.
void Butterflies(float* real, float* imaginary, size_t count, size_t lanes, Direction direction)
{
    const double sign = direction == Direction::Forward ? -1.0 : 1.0;
    for (size_t half = 1; half < count; half *= 2) {
        for (size_t first = 0; first < half; ++first) {
            const double angle = sign * std::numbers::pi * double(first) / double(half);
            const float twiddleReal = float(std::cos(angle));
            const float twiddleImaginary = float(std::sin(angle));
            for (size_t point = first; point < count; point += 2 * half) {
                float* __restrict realA = real + point * lanes;
                float* __restrict imaginaryA = imaginary + point * lanes;
                float* __restrict realB = real + (point + half) * lanes;
                float* __restrict imaginaryB = imaginary + (point + half) * lanes;
                for (size_t i = 0; i < lanes; ++i) {
                    const float re = twiddleReal * realB[i] - twiddleImaginary * imaginaryB[i];
                    const float im = twiddleReal * imaginaryB[i] + twiddleImaginary * realB[i];
                    realB[i] = realA[i] - re;
                    imaginaryB[i] = imaginaryA[i] - im;
                    realA[i] += re;
                    imaginaryA[i] += im;
                }
            }
        }
    }
}

bool Transform(std::span<float> real, std::span<float> imaginary, Direction direction)
{
    const size_t count = real.size();
    if (count != imaginary.size() || count == 0 || !std::has_single_bit(count) || count > (size_t{1} << 31))
        return false;
    const uint32_t bits = uint32_t(std::countr_zero(count));
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t j = ReverseBits(i, bits);
        if (i < j) {
            std::swap(real[i], real[j]);
            std::swap(imaginary[i], imaginary[j]);
        }
    }
    Butterflies(real.data(), imaginary.data(), count, 1, direction);
    return true;
}

} // namespace Corvane::EngineCore::FFT
