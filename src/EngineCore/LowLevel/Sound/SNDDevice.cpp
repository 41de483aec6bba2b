#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/FFTransform.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Sound/OpenAL/OpenALBackend.h"
#include "EngineCore/LowLevel/Sound/SNDCaptureInput.h"

namespace Corvane::EngineCore {

namespace {

constexpr LogCategory kLog = LogCategory::Sound;

} // namespace

SNDDevice::SNDDevice() = default;

SNDDevice::~SNDDevice()
{
    Shutdown();
}

void SNDDevice::UseCaptureInput(Owned<SNDCaptureInput> input)
{
    m_captureInput = std::move(input);
}

Owned<SNDBackend> SNDDevice::CreateBackend()
{
    switch (m_backendKind) {
    case kBackendOpenAL: return CreateOpenALBackend(*this, m_loopbackRate, std::move(m_captureInput));
    case kBackendSilent: return MakeOwned<SNDBackend>(MemoryTag::Sounds);
    default: return nullptr; // the kinds that this build lacks never start
    }
}

bool SNDDevice::Init()
{
    return Init(CreateBackend());
}

bool SNDDevice::Init(Owned<SNDBackend> backend)
{
    if (m_initialized)
        return true;
    if (!backend)
        return false;
    m_capabilities = {};
    m_suspended = false;
    if (!backend->Init(m_capabilities))
        return false;
    m_backend = std::move(backend);
    m_initialized = true;
    m_backend->SetListenerGain(m_masterVolume);
    return true;
}

bool SNDDevice::Shutdown()
{
    if (!m_initialized)
        return true;
    EnableSpectrumAnalyzer(false);
    EnableMicrophone(false);
    if (m_mixPlaying) {
        const std::lock_guard lock(m_mutex);
        m_backend->CloseSourceStream(m_converter.GetMix());
        m_mixPlaying = false;
    }
    m_backend->Shutdown();
    m_backend = nullptr;
    m_diffusion = nullptr;
    m_recording = false;
    m_microphoneEnabled = false;
    m_initialized = false;
    m_suspended = false;
    return true;
}

void SNDDevice::Update(const SNDListener& listener)
{
    if (!IsReady())
        return;
    const std::lock_guard lock(m_mutex);
    UpdateMixStream();
    m_backend->Update(listener);
}

// The converter thread's mix plays while the thread has streams. Opened and closed here, on the main thread, so that
// the stream slots change only under the device's lock.
void SNDDevice::UpdateMixStream()
{
    const bool wanted = m_converter.HasStreams();
    if (wanted && !m_mixPlaying) {
        m_mixPlaying = m_backend->OpenSourceStream(m_converter.GetMix());
    } else if (!wanted && m_mixPlaying) {
        m_backend->CloseSourceStream(m_converter.GetMix());
        m_mixPlaying = false;
    }
}

void SNDDevice::Suspend(bool suspend)
{
    if (!m_initialized || !m_capabilities.audioSessionReady || suspend == m_suspended)
        return;
    m_backend->Suspend(suspend);
    m_suspended = suspend;
    Log::Message(kLog, suspend ? "Audio device suspended" : "Audio device resumed");
}

void SNDDevice::StopAllActivity()
{
    StopRecording();
    StopAllChannels();
    EnableMicrophone(false);
}

bool SNDDevice::Render(std::span<float> frames)
{
    return m_initialized && m_backend->Render(frames);
}

void SNDDevice::SetMasterVolume(float volume)
{
    if (!IsReady())
        return;
    m_masterVolume = Math::Clamp01(volume);
    m_backend->SetListenerGain(m_masterVolume);
}

void SNDDevice::Mute(bool mute)
{
    if (IsReady())
        m_backend->SetListenerGain(mute ? 0.0f : m_masterVolume);
}

void SNDDevice::SetMusicVolumeFactor(float factor)
{
    if (m_initialized)
        m_musicVolumeFactor = Math::Clamp01(factor);
}

void SNDDevice::SetSoundVolumeFactor(float factor)
{
    if (m_initialized)
        m_soundVolumeFactor = Math::Clamp01(factor);
}

void SNDDevice::SetMicrophoneRate(uint32_t rate)
{
    if (!IsReady())
        return;
    constexpr uint32_t kRates[] = {44100, 22050, 11025, 8000};
    m_microphoneRate = 5000;
    for (const uint32_t supported : kRates) {
        if (supported <= rate) {
            m_microphoneRate = supported;
            break;
        }
    }
}

} // namespace Corvane::EngineCore
