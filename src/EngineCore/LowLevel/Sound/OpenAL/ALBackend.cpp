// The context: its start and end, suspension, the listener and the per-frame step.
#include "EngineCore/LowLevel/Sound/OpenAL/ALBackend.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Sound/OpenAL/ALCaptureInput.h"
#include "EngineCore/LowLevel/Sound/OpenAL/OpenALBackend.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/alext.h>
#include <AL/alut.h>

namespace Corvane::EngineCore {

namespace {

constexpr LogCategory kLog = LogCategory::Sound;

const char* TextOr(const char* text)
{
    return text && *text ? text : "Unknown";
}

const char* YesNo(bool yes)
{
    return yes ? "Yes" : "No";
}

void LogSeparator()
{
    Log::Message(kLog, "--------------------------------------------");
}

// Suspending a context does not silence every OpenAL, so the device is paused as well where it can be.
void PauseDevice(ALCdevice* device, bool pause)
{
    if (!alcIsExtensionPresent(device, "ALC_SOFT_pause_device"))
        return;
    if (pause)
        alcDevicePauseSOFT(device);
    else
        alcDeviceResumeSOFT(device);
}

} // namespace

Owned<SNDBackend> CreateOpenALBackend(SNDDevice& device, uint32_t loopbackRate, Owned<SNDCaptureInput> capture)
{
    Owned<ALBackend> backend = MakeOwned<ALBackend>(MemoryTag::Sounds, device, loopbackRate, std::move(capture));
    return Owned<SNDBackend>(backend.release(), OwnedDeleter{sizeof(ALBackend)});
}

ALBackend::ALBackend(SNDDevice& device, uint32_t loopbackRate, Owned<SNDCaptureInput> capture)
    : m_device(device), m_loopbackRate(loopbackRate)
{
    if (capture) {
        m_capture = MakeOwned<SNDCapture>(MemoryTag::Sounds, std::move(capture));
        m_ownCapture = false;
    }
}

ALBackend::~ALBackend()
{
    Shutdown();
}

ALBackend::ContextScope::ContextScope(const ALBackend& backend)
    : m_made(backend.m_suspended && alcMakeContextCurrent(backend.m_context))
{}

ALBackend::ContextScope::~ContextScope()
{
    if (m_made)
        alcMakeContextCurrent(nullptr);
}

void ALBackend::OnInterruption(void* device, uint32_t state)
{
    if (state == uint32_t(AudioSession::Interruption::Begins))
        static_cast<SNDDevice*>(device)->Suspend(true);
    else if (state == uint32_t(AudioSession::Interruption::Ends))
        static_cast<SNDDevice*>(device)->Suspend(false);
}

bool ALBackend::Init(SNDCapabilities& capabilities)
{
    if (m_initialized)
        return true;
    m_session.Initialize(&OnInterruption, &m_device);
    m_session.SetCategory(AudioSession::Category::AmbientSound);
    m_session.SetActive(true);
    if (const char* reason = OpenContext()) {
        Log::WarningF(kLog, "OpenAL could not be initialized: %s. The game plays without sound.", reason);
        return false;
    }
    alGetError();
    m_initialized = true;
    m_suspended = false;

    capabilities.audioSessionReady = true;
    capabilities.compressedSampleFiles = false;
    capabilities.efx = false;
    if (m_ownCapture)
        m_capture = MakeOwned<SNDCapture>(MemoryTag::Sounds, MakeOwned<ALCaptureInput>(MemoryTag::Sounds, m_alDevice));
    capabilities.capture = m_capture && m_capture->IsAvailable();
    capabilities.asa = alcIsExtensionPresent(m_alDevice, "ALC_EXT_ASA");
    capabilities.eax20 = alIsExtensionPresent("EAX2.0");
    capabilities.eax30 = alIsExtensionPresent("EAX3.0");
    capabilities.eax40 = alIsExtensionPresent("EAX4.0");
    capabilities.eax50 = alIsExtensionPresent("EAX5.0");

    LogSeparator();
    Log::MessageF(kLog, "SND Driver Vendor : %s", TextOr(alGetString(AL_VENDOR)));
    Log::MessageF(kLog, "SND Driver : %s", TextOr(alGetString(AL_RENDERER)));
    Log::MessageF(kLog, "SND Driver Version : %s", TextOr(alGetString(AL_VERSION)));
    Log::MessageF(kLog, "SND Output default specifier : %s",
                  TextOr(alcGetString(nullptr, ALC_DEFAULT_DEVICE_SPECIFIER)));
    Log::MessageF(kLog, "SND Capture default specifier : %s",
                  TextOr(alcGetString(nullptr, ALC_CAPTURE_DEFAULT_DEVICE_SPECIFIER)));
    LogSeparator();
    Log::MessageF(kLog, "SND ASA Support : %s", YesNo(capabilities.asa));
    Log::MessageF(kLog, "SND EFX Support : %s", YesNo(capabilities.efx));
    Log::MessageF(kLog, "SND EAX 2.0 Support : %s", YesNo(capabilities.eax20));
    Log::MessageF(kLog, "SND EAX 3.0 Support : %s", YesNo(capabilities.eax30));
    Log::MessageF(kLog, "SND EAX 4.0 Support : %s", YesNo(capabilities.eax40));
    Log::MessageF(kLog, "SND EAX 5.0 Support : %s", YesNo(capabilities.eax50));

    CreateSources();
    return true;
}

// ALUT opens the default device with a context of its own. A loopback device mixes only when asked, so that what
// plays can be measured; ALUT then only reads files.
const char* ALBackend::OpenContext()
{
    if (m_loopbackRate == 0) {
        if (!alutInit(nullptr, nullptr))
            return TextOr(alutGetErrorString(alutGetError()));
        m_context = alcGetCurrentContext();
        m_alDevice = alcGetContextsDevice(m_context);
        return nullptr;
    }

    m_alDevice = alcLoopbackOpenDeviceSOFT(nullptr);
    const ALCint attributes[] = {
        ALC_FORMAT_CHANNELS_SOFT,
        ALC_MONO_SOFT,
        ALC_FORMAT_TYPE_SOFT,
        ALC_FLOAT_SOFT,
        ALC_FREQUENCY,
        ALCint(m_loopbackRate),
        ALC_HRTF_SOFT,
        ALC_FALSE,
        0,
    };
    m_context = m_alDevice ? alcCreateContext(m_alDevice, attributes) : nullptr;
    const char* reason = nullptr;
    if (!m_alDevice)
        reason = "no loopback device could be opened";
    else if (!m_context || !alcMakeContextCurrent(m_context))
        reason = TextOr(alcGetString(m_alDevice, alcGetError(m_alDevice)));
    else if (!alutInitWithoutContext(nullptr, nullptr))
        reason = TextOr(alutGetErrorString(alutGetError()));
    if (reason)
        CloseContext();
    return reason;
}

void ALBackend::CloseContext()
{
    // ALUT's exit refuses to run without a current context, and ALUT then stays initialised, so that every later
    // start of a device in this process fails. A suspended device leaves none current, and so may other code.
    if (m_context)
        alcMakeContextCurrent(m_context);
    if (m_loopbackRate == 0) {
        alutExit();
    } else {
        alutExit();
        alcMakeContextCurrent(nullptr);
        if (m_context)
            alcDestroyContext(m_context);
        if (m_alDevice)
            alcCloseDevice(m_alDevice);
    }
    m_context = nullptr;
    m_alDevice = nullptr;
}

void ALBackend::CreateSources()
{
    m_nextSampleChannel = kFirstSampleChannel;
    m_sourceCount = 0;
    m_sources = {};
    for (Owned<Stream>& stream : m_streams)
        stream = nullptr;
    for (ALuint& source : m_sources) {
        alGenSources(1, &source);
        if (alGetError() != AL_NO_ERROR) {
            source = 0;
            break;
        }
        ++m_sourceCount;
    }
}

void ALBackend::Shutdown()
{
    if (!m_initialized)
        return;
    if (m_suspended)
        alcMakeContextCurrent(m_context);
    if (m_capture)
        m_capture->Stop();
    if (m_ownCapture)
        m_capture = nullptr;
    StopAllChannels();
    for (uint32_t slot = 0; slot < kStreamCount; ++slot) {
        if (m_streams[slot])
            alDeleteBuffers(kBufferCount, m_streams[slot]->buffers.data());
        m_streams[slot] = nullptr;
    }
    for (ALuint& source : m_sources) {
        if (source && alIsSource(source))
            alDeleteSources(1, &source);
        source = 0;
    }
    m_sourceCount = 0;
    CloseContext();
    m_initialized = false;
    m_suspended = false;
}

void ALBackend::Suspend(bool suspend)
{
    if (suspend) {
        m_suspended = true;
        m_session.SetActive(false);
        alGetError();
        alcMakeContextCurrent(nullptr);
        alcSuspendContext(m_context);
        PauseDevice(m_alDevice, true);
    } else {
        const bool recording = m_capture && m_capture->IsRunning();
        m_session.SetCategory(recording ? AudioSession::Category::PlayAndRecord : AudioSession::Category::AmbientSound);
        m_session.SetActive(true);
        alGetError();
        alcMakeContextCurrent(m_context);
        alcProcessContext(m_context);
        PauseDevice(m_alDevice, false);
        m_suspended = false;
    }
}

void ALBackend::SetListenerGain(float gain)
{
    alListenerf(AL_GAIN, std::max(0.0f, gain));
}

bool ALBackend::Render(std::span<float> frames)
{
    if (m_loopbackRate == 0 || !m_initialized || m_suspended)
        return false;
    alcRenderSamplesSOFT(m_alDevice, frames.data(), ALCsizei(frames.size()));
    return true;
}

void ALBackend::Update(const SNDListener& listener)
{
    alListener3f(AL_POSITION, listener.position.x, listener.position.y, listener.position.z);
    const ALfloat orientation[] = {listener.at.x, listener.at.y, listener.at.z,
                                   listener.up.x, listener.up.y, listener.up.z};
    alListenerfv(AL_ORIENTATION, orientation);
    for (const Owned<Stream>& stream : m_streams) {
        if (stream && stream->channel >= 0) {
            if (const ALuint source = SourceOf(stream->channel))
                Refill(*stream, source);
        }
    }
    if (m_capture)
        m_capture->Drain([this](std::span<const uint8_t> pcm) { m_device.ReceiveMicrophoneData(pcm); });
}

// The audio session records while the microphone is on.
bool ALBackend::EnableMicrophone(bool enable, uint32_t rate)
{
    if (!m_capture)
        return false;
    if (!enable) {
        if (!m_capture->Stop())
            return false;
        m_session.SetCategory(AudioSession::Category::AmbientSound);
        return true;
    }
    m_capture->Stop();
    m_session.SetCategory(AudioSession::Category::PlayAndRecord);
    return m_capture->Start(rate);
}

} // namespace Corvane::EngineCore
