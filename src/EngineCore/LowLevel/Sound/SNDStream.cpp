#include "EngineCore/LowLevel/Sound/SNDStream.h"

#include "EngineCore/LowLevel/Core/Math/FFT.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Sound/PCM16.h"
#include "EngineCore/LowLevel/Sound/SNDConverterThread.h"

#include <bit>
#include <cmath>

namespace Corvane::EngineCore {

namespace {

// Below it, or from 16000 up, the floor starts again from the block's own.
constexpr float kNoiseFloorLimit = 16000.0f;
constexpr float kNoiseFloorKept = 0.8f;
constexpr float kNoiseFloorThreshold = 1.5f;

} // namespace

bool SNDStream::AudioBuffer::Drain(Sink& sink)
{
    const std::scoped_lock lock(m_mutex);
    if (m_buffer.IsEmpty())
        return false;
    const bool written = sink.Write({m_buffer.GetBytes(), m_channelCount, m_rate});
    m_buffer.Empty();
    return written;
}

SNDStream::~SNDStream()
{
    if (m_converter)
        m_converter->RemoveStream(*this);
}

void SNDStream::SetChannelCount(uint8_t count)
{
    m_channelCount = count;
    const auto lock = m_output.Lock();
    m_output.SetChannelCount(count);
}

void SNDStream::SetSampleRate(uint16_t rate)
{
    m_rate = rate;
    const auto lock = m_output.Lock();
    m_output.SetSampleRate(rate);
}

bool SNDStream::OpenCodec()
{
    m_codec = Codec::None;
    const bool format = m_channelCount != 0 && m_rate != 0;
    const auto lock = m_output.Lock();
    if (m_roleFlags & kDecode) {
        if (format && m_output.GetBuffer().Reserve(2u * m_rate))
            m_codec = Codec::Voice;
    } else if (format && m_quality != 0.0f) {
        if (m_output.GetBuffer().Reserve(m_rate) && m_spectrum.Resize(m_rate))
            m_codec = Codec::Voice;
    }
    m_inputPosition = 0;
    m_output.SetChannelCount(m_channelCount);
    m_output.SetSampleRate(m_rate);
    return m_codec != Codec::None;
}

void SNDStream::Reset()
{
    if (m_converter)
        m_converter->RemoveStream(*this); // which restarts the stream
    else
        Restart();
}

// A stream starts again as new, from the first byte that its codec has not read: a decoder whose clock or block count
// carried over would wait, silent, for as long as it had played before, or read a header as voice.
void SNDStream::Restart()
{
    m_elapsed = 0.0;
    m_lastStepTime = 0.0;
    m_lastInterval = 0.0;
    m_lag = 0.0;
    m_lastInputLength = 0;
    m_noiseFloor = 0.0f;
    m_codecState = {};
    {
        const auto input = LockInput();
        CompactInput();
        m_inputPosition = 0;
    }
    const auto output = m_output.Lock();
    m_output.GetBuffer().Empty();
    m_outputSkip = 0;
    m_outputPeak = 0;
    m_hasOutput = false;
}

void SNDStream::CompactInput()
{
    if (m_inputPosition == 0)
        return;
    if (m_inputPosition < m_input.GetSize()) {
        m_input.RemoveLeft(m_inputPosition);
        m_inputPosition = 0;
    } else {
        m_inputPosition -= m_input.GetSize();
        m_input.Empty();
    }
}

void SNDStream::ConsumeOutput(uint32_t count)
{
    Buffer& output = m_output.GetBuffer();
    const uint32_t size = output.GetSize();
    if (count < size) {
        output.RemoveLeft(count);
        m_outputSkip = 0;
        return;
    }
    if (m_hasOutput) {
        if (size == 0)
            m_outputSkip = count;
        else if (uint64_t{count} > uint64_t{m_outputSkip} + size)
            m_outputSkip = count - m_outputSkip - size;
        else
            m_outputSkip = 0;
    }
    output.Empty();
    m_outputPeak = 0;
}

void SNDStream::Step()
{
    if (m_codec != Codec::Voice)
        return;
    if (m_roleFlags & kDecode)
        StepDecoder();
    else if (m_roleFlags & kEncode)
        StepEncoder();
}

// Waits for a block of more than an eighth of a second, so that the noise floor is measured over enough of the voice.
void SNDStream::StepEncoder()
{
    const auto input = LockInput();
    const uint32_t span = std::bit_ceil(std::max<uint32_t>(GetUnreadInput(), 2));
    const uint32_t blockBytes = span / 2;
    if (blockBytes <= m_rate / 8u)
        return;
    const auto output = LockOutput();
    uint8_t* pcm = m_input.GetData() + m_inputPosition;
    ReduceNoise(pcm, span / 4);
    VoiceCodec::Encode(m_codecState, {pcm, blockBytes}, m_output.GetBuffer());
    m_inputPosition += blockBytes;
}

// At most 1 GiB at a time, so that powers of two stay in range.
uint32_t SNDStream::GetUnreadInput() const
{
    const uint32_t size = m_input.GetSize();
    return std::min(size - std::min(m_inputPosition, size), kMaxUnreadInput);
}

// The samples are read as pairs of a complex signal, half of it zero. Bins quieter than the running floor are raised
// to it, which evens out a steady hiss before the ADPCM step sees it.
void SNDStream::ReduceNoise(uint8_t* pcm, uint32_t sampleCount)
{
    if (m_spectrum.GetCount() < 2 * sampleCount && !m_spectrum.Resize(2 * sampleCount))
        return;
    const std::span<float> real(m_spectrum.GetData(), sampleCount);
    const std::span<float> imaginary(m_spectrum.GetData() + sampleCount, sampleCount);
    const uint32_t half = sampleCount / 2;
    for (uint32_t k = 0; k < sampleCount; ++k) {
        const bool filled = k < half;
        real[k] = filled ? float(PCM16::Read(pcm + 4 * k)) : 0.0f;
        imaginary[k] = filled ? float(PCM16::Read(pcm + 4 * k + 2)) : 0.0f;
    }
    FFT::Transform(real, imaginary, FFT::Direction::Forward);

    float quietest = INFINITY;
    for (uint32_t k = 0; k < half; ++k)
        quietest = std::min(quietest, std::fabs(real[k]));
    if (m_noiseFloor <= 0.0f || m_noiseFloor >= kNoiseFloorLimit || half == 0) {
        m_noiseFloor = half == 0 ? 0.0f : quietest;
        return;
    }
    m_noiseFloor = kNoiseFloorKept * m_noiseFloor + (1.0f - kNoiseFloorKept) * quietest;
    const float threshold = kNoiseFloorThreshold * m_noiseFloor;
    for (uint32_t k = 0; k < half; ++k) {
        if (std::fabs(real[k]) < threshold)
            real[k] = std::signbit(real[k]) ? -threshold : threshold;
    }
    FFT::Transform(real, imaginary, FFT::Direction::Inverse);

    const float scale = 1.0f / float(sampleCount);
    for (uint32_t k = 0; k < half; ++k) {
        PCM16::Write(pcm + 4 * k, Saturate<int16_t>(real[k] * scale));
        PCM16::Write(pcm + 4 * k + 2, Saturate<int16_t>(imaginary[k] * scale));
    }
}

// Decodes as much as the time since the last step plays, and no more, so that bursts of the network do not become
// bursts of sound; a stream that ran dry starts its clock again when bytes come.
void SNDStream::StepDecoder()
{
    const auto input = LockInput();
    const uint32_t available = GetUnreadInput();
    if (m_lastInputLength <= 0) {
        m_lastInputLength = int32_t(available);
        m_lastStepTime = m_elapsed;
        return;
    }
    const int32_t wanted = Saturate<int32_t>(double(m_rate) * (m_lag + m_elapsed - m_lastStepTime));
    const int32_t bytes = wanted >> 1;
    if (bytes <= 0)
        return;
    if (int64_t{available} <= int64_t{bytes} + int64_t{wanted >> 7} * VoiceCodec::kHeaderSize) {
        m_lastInputLength = int32_t(available);
        m_lag = 0.0;
        m_lastStepTime = m_elapsed;
        return;
    }

    const auto output = LockOutput();
    const VoiceCodec::Decoded decoded =
        VoiceCodec::Decode(m_codecState, m_input.GetBytes().subspan(m_inputPosition, available), uint32_t(bytes),
                           m_output.GetBuffer(), m_outputPeak);
    m_inputPosition += decoded.consumed;
    m_hasOutput = true;
    m_lastInputLength = int32_t(available - decoded.consumed);

    const double sinceLast = m_elapsed - m_lastStepTime;
    if (m_lastInterval > 0.0 && sinceLast + m_lag > 2.0 * m_lastInterval)
        m_lag = sinceLast - m_lastInterval + m_lag;
    m_lastInterval = sinceLast;
    m_lastStepTime = m_elapsed;
}

} // namespace Corvane::EngineCore
