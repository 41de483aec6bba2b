// The microphone: capture, recordings, the diffusion of voice and the spectrum analyser.
#include "EngineCore/LowLevel/Core/Math/FFTransform.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/OggVorbisEncoder.h"
#include "EngineCore/LowLevel/Sound/PCM16.h"
#include "EngineCore/LowLevel/Sound/SNDContext.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#include <bit>
#include <cstdlib>

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kMaxEncodedReserve = 524288;
constexpr uint32_t kSpectrumCapacity = 2048;
constexpr uint32_t kMinSpectrumSamples = 128;
constexpr uint32_t kMaxSpectrumSamples = 1024;

// Brings the loudest sample to full scale. One that is silent, or already there, stays as it is.
void Normalize(Buffer& pcm)
{
    const uint32_t count = pcm.GetSize() / 2;
    uint8_t* samples = pcm.GetData();
    int32_t peak = 0;
    for (uint32_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int32_t{PCM16::Read(samples + 2 * i)}));
    if (peak == 0 || peak >= 32767)
        return;
    const float scale = 32767.0f / float(peak);
    for (uint32_t i = 0; i < count; ++i) {
        PCM16::Write(samples + 2 * i, Saturate<int16_t>(float(PCM16::Read(samples + 2 * i)) * scale));
    }
}

} // namespace

// Switching off also acts while the device is suspended, so that a game that ends then leaves no capture running.
bool SNDDevice::EnableMicrophone(bool enable)
{
    if (!m_initialized || (enable && m_suspended))
        return false;
    if (!enable && m_recording)
        StopRecording();
    if (!m_capabilities.capture)
        return false;
    const bool done = m_backend->EnableMicrophone(enable, m_microphoneRate);
    if (enable) {
        m_microphoneEnabled = done;
        if (done)
            m_captureRate = m_microphoneRate;
    } else if (done) {
        m_microphoneEnabled = false;
    }
    // A diffusion started before the microphone follows the rate that it captures at.
    if (done && enable && IsDiffusing() && m_diffusion->GetSampleRate() != m_captureRate) {
        RemoveStream(*m_diffusion);
        m_diffusion->SetSampleRate(uint16_t(m_captureRate));
        if (!AddStream(*m_diffusion)) {
            m_diffusion = nullptr;
            m_recording = false;
        }
    }
    return done;
}

bool SNDDevice::StartRecordingAsMusic(std::string_view name)
{
    if (!IsReady() || m_recording)
        return false;
    m_recordingName = String(name) + "." + ResourceFactory::GetExtensions(Resource::Type::Music)[0];
    {
        const std::scoped_lock lock(m_recordingMutex);
        m_recordingBuffer.Empty();
    }
    m_encodedRecording.Empty();
    m_recording = true;
    return true;
}

// A stream that no codec takes would gather the microphone's input without end, so it is refused.
bool SNDDevice::StartMicrophoneDiffusion()
{
    if (!IsReady() || m_recording)
        return false;
    m_recordingName.Empty();
    {
        const std::scoped_lock lock(m_recordingMutex);
        m_recordingBuffer.Empty();
    }
    m_encodedRecording.Empty();
    m_diffusion = nullptr;
    Owned<SNDStream> stream = MakeOwned<SNDStream>(MemoryTag::Sounds);
    if (!stream)
        return false;
    stream->SetRoleFlags(SNDStream::kEncode);
    stream->SetChannelCount(uint8_t(GetMicrophoneChannelCount()));
    stream->SetSampleRate(uint16_t(GetCaptureRate()));
    stream->SetQuality(m_recordingQuality);
    if (!AddStream(*stream))
        return false;
    m_diffusion = std::move(stream);
    m_recording = true;
    return true;
}

// A diffusion's stream stays until the next one, or the device's end, so that the network may still take its last
// voice. A recording is published under its name once it is encoded; one that fails is lost. Also acts while the
// device is suspended, so that the next game may start its own.
void SNDDevice::StopRecording()
{
    if (!m_initialized || !m_recording)
        return;
    m_recording = false;
    if (m_diffusion) {
        RemoveStream(*m_diffusion);
        return;
    }
    if (!m_recordingName.IsEmpty() && !m_recordingBuffer.IsEmpty()) {
        Normalize(m_recordingBuffer);
        if (EncodeRecording()) {
            m_recordingBuffer.Empty(true);
            SNDContext::Get().receiveCacheFile(m_recordingName, m_encodedRecording);
        }
    }
    m_recordingName.Empty();
    m_recordingBuffer.Empty(true);
    m_encodedRecording.Empty(true);
}

bool SNDDevice::EncodeRecording()
{
    m_encodedRecording.Empty();
    const float wanted = float(m_recordingBuffer.GetSize()) * m_recordingQuality;
    m_encodedRecording.Reserve(std::min(Saturate<uint32_t>(wanted), kMaxEncodedReserve));
    return OggVorbis::EncodeMono(m_recordingBuffer.GetBytes(), GetCaptureRate(), m_recordingQuality,
                                 m_encodedRecording);
}

void SNDDevice::SetRecordingQuality(float quality)
{
    m_recordingQuality = Math::Clamp01(quality);
}

std::unique_lock<std::mutex> SNDDevice::LockDiffusionBuffer()
{
    return m_diffusion ? m_diffusion->LockOutput() : std::unique_lock(m_recordingMutex);
}

Buffer& SNDDevice::GetDiffusionBuffer()
{
    return m_diffusion ? m_diffusion->GetOutput().GetBuffer() : m_recordingBuffer;
}

void SNDDevice::ConsumeDiffusionBuffer()
{
    if (m_diffusion)
        m_diffusion->ConsumeOutput(m_diffusion->GetOutput().GetBuffer().GetSize());
    else
        m_recordingBuffer.Empty();
}

uint32_t SNDDevice::GetDiffusionRate() const
{
    return m_diffusion ? m_diffusion->GetSampleRate() : GetCaptureRate();
}

void SNDDevice::ReceiveMicrophoneData(std::span<const uint8_t> pcm)
{
    if (m_recording) {
        if (m_diffusion) {
            const auto lock = m_diffusion->LockInput();
            m_diffusion->CompactInput();
            m_diffusion->GetInput().AddData(pcm);
        } else {
            const std::scoped_lock lock(m_recordingMutex);
            m_recordingBuffer.AddData(pcm);
        }
    }
    AnalyzeCapture(pcm);
}

bool SNDDevice::EnableSpectrumAnalyzer(bool enable)
{
    if (!enable) {
        m_transform = nullptr;
        m_sampleIter = nullptr;
        return true;
    }
    if (!m_capabilities.capture)
        return false;
    if (m_transform)
        return true;
    Owned<FFTransform> transform = MakeOwned<FFTransform>(MemoryTag::Sounds);
    Owned<FFTSampleIter> iterator = MakeOwned<FFTSampleIter>(MemoryTag::Sounds);
    if (!transform || !iterator || !transform->Init(m_microphoneRate, kSpectrumCapacity))
        return false;
    m_transform = std::move(transform);
    m_sampleIter = std::move(iterator);
    return true;
}

// Bands are groups of bins, the lowest dropped, each at the largest real part among its bins; they are amplitudes,
// not shares of the whole, so that a loud voice fills more bands than a quiet one.
void SNDDevice::AnalyzeCapture(std::span<const uint8_t> pcm)
{
    const uint32_t count = uint32_t(std::min<size_t>(pcm.size() / 2, UINT32_MAX));
    int32_t peak = 0;
    for (uint32_t i = 0; i < count; ++i)
        peak = std::max(peak, std::abs(int32_t{PCM16::Read(&pcm[2 * i])}));
    m_activityLevel = float(peak) / 32768.0f;
    if (!m_transform || count < kMinSpectrumSamples)
        return;

    const uint32_t points = std::min(std::bit_floor(count), kMaxSpectrumSamples);
    if (!m_sampleIter->SetSampleWorkSet(reinterpret_cast<const char*>(pcm.data()), int32_t(points * 2), 2, false) ||
        !m_transform->Transform(*m_sampleIter))
        return;

    std::array<int32_t, kMaxSpectrumWidth> bands = {};
    const std::span<const float> bins = m_transform->GetOutput();
    const uint32_t groupSize = uint32_t(bins.size()) / (m_spectrumWidth + 1);
    int32_t band = -2;
    int32_t loudest = 0;
    uint32_t inGroup = 0;
    for (const float bin : bins) {
        if (bin > float(loudest))
            loudest = Saturate<int32_t>(bin);
        if (++inGroup > groupSize) {
            ++band;
            if (band >= 0 && uint32_t(band) < m_spectrumWidth)
                bands[band] = loudest;
            loudest = 0;
            inGroup = 0;
        }
    }
    if (inGroup > 0 && uint32_t(band + 1) < m_spectrumWidth)
        bands[band + 1] = loudest;
    for (uint32_t b = 0; b < m_spectrumWidth; ++b)
        m_spectrumLevels[b] = float(std::max(bands[b], 0)) / 255.0f;
}

} // namespace Corvane::EngineCore
