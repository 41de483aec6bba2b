#include "EngineCore/LowLevel/Core/Math/FFTransform.h"

#include "EngineCore/LowLevel/Core/Math/FFT.h"

#include <bit>
#include <cstring>

namespace Corvane::EngineCore {

bool FFTSampleIter::SetSampleWorkSet(const char* data, int32_t byteSize, int32_t bytesPerSample, bool stereo)
{
    if (!data || bytesPerSample < 1 || bytesPerSample > 2 || byteSize < 0)
        return false;
    m_data = data;
    m_size = uint32_t(byteSize);
    m_width = uint32_t(bytesPerSample);
    m_stereo = stereo;
    m_selector = stereo ? 3 : 2; // both read the first sample of a frame
    m_position = 0;
    return true;
}

uint32_t FFTSampleIter::Count() const
{
    if (!m_data)
        return 0;
    const uint32_t count = m_size / m_width;
    return m_stereo ? count / 2 : count;
}

int32_t FFTSampleIter::GetSample()
{
    const uint32_t frame = m_stereo ? 2 * m_width : m_width;
    const uint32_t at = m_position + (m_stereo && m_selector == kSecondSide ? m_width : 0);
    if (!m_data || uint64_t{at} + m_width > m_size)
        return -1;
    m_position += frame;
    if (m_width == 1)
        return int8_t(m_data[at]);
    int16_t sample;
    std::memcpy(&sample, m_data + at, sizeof sample);
    return sample;
}

bool FFTransform::Init(uint32_t sampleRate, uint32_t capacity)
{
    Release();
    if (!m_output.Resize(capacity) || !m_real.Resize(capacity) || !m_imaginary.Resize(capacity)) {
        Release();
        return false;
    }
    m_sampleRate = sampleRate;
    m_capacity = capacity;
    return true;
}

void FFTransform::Release()
{
    m_output.RemoveAll(true);
    m_real.RemoveAll(true);
    m_imaginary.RemoveAll(true);
    m_capacity = 0;
    m_count = 0;
}

bool FFTransform::Transform(FFTSampleIter& samples)
{
    const uint32_t count = samples.Count();
    if (m_capacity == 0 || count > m_capacity || !std::has_single_bit(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        m_real[i] = float(samples.GetSample());
        m_imaginary[i] = 0.0f;
    }
    const std::span<float> real(m_real.GetData(), count);
    const std::span<float> imaginary(m_imaginary.GetData(), count);
    FFT::Transform(real, imaginary, FFT::Direction::Forward);
    m_count = count;
    for (uint32_t k = 0; k < count / 2; ++k)
        m_output[k] = 2.0f * m_real[k] / float(count);
    return true;
}

} // namespace Corvane::EngineCore
