// The spectrum of a block of sound: FFTSampleIter reads 8- or 16-bit samples, mono or one side of stereo, and
// FFTransform turns a power-of-two count of them into the real part of each bin below half the rate, scaled so that a
// cosine centred on a bin gives its own amplitude there. Allocates in Init only. One thread at a time.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <cstdint>

namespace Corvane::EngineCore {

class FFTSampleIter {
public:
    static constexpr uint32_t kSecondSide = 1; // the selector that reads the second sample of each stereo pair

    // Interleaved samples of 1 or 2 bytes, which must outlive the reading. False for no data or no width.
    bool SetSampleWorkSet(const char* data, int32_t byteSize, int32_t bytesPerSample, bool stereo);
    void SetSelector(uint32_t selector) { m_selector = selector; }
    // Samples available, one per frame of stereo.
    uint32_t Count() const;
    // The sample at the read position, which then moves on a frame; -1 past the end.
    int32_t GetSample();

private:
    uint32_t m_selector = 3;
    const char* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_width = 0;
    bool m_stereo = false;
    uint32_t m_position = 0;
};

class FFTransform {
public:
    // Frees any earlier arrays. False when they cannot be had.
    bool Init(uint32_t sampleRate, uint32_t capacity);
    void Release();

    // All of the iterator's samples, whose count is a power of two within the capacity; false otherwise, with the
    // output unchanged.
    bool Transform(FFTSampleIter& samples);
    // Count / 2 values: twice the real part of each bin over the count. Not a magnitude: it may be negative.
    std::span<const float> GetOutput() const { return {m_output.GetData(), m_count / 2}; }
    uint32_t GetSampleRate() const { return m_sampleRate; }

private:
    uint32_t m_sampleRate = 0;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
    Array<float> m_output;
    Array<float> m_real;
    Array<float> m_imaginary;
};

} // namespace Corvane::EngineCore
