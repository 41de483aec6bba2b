// The one radix-2 fast Fourier transform of the engine, over complex points kept as separate real and imaginary
// arrays. The ocean's height field, the spectrum analyser and the voice encoder's noise floor all go through it.
// Unscaled in both directions. Allocates nothing; one thread at a time per set of arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Corvane::EngineCore::FFT {

// Forward takes the twiddles exp(-2 pi i jk / N), inverse exp(+2 pi i jk / N).
enum class Direction : uint8_t { Forward, Inverse };

// The index whose lowest `bits` bits are those of `index` in reverse order.
uint32_t ReverseBits(uint32_t index, uint32_t bits);

// Points in bit-reversed order come out transformed in natural order. Point p of lane l is at p * lanes + l, so a
// pass over a square's columns transforms every column at once. The count is a power of two.
void Butterflies(float* real, float* imaginary, size_t count, size_t lanes, Direction direction);

// In place, in natural order at both ends. The two spans have the same power-of-two size; false otherwise.
bool Transform(std::span<float> real, std::span<float> imaginary, Direction direction);

} // namespace Corvane::EngineCore::FFT
