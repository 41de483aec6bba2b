#include "EngineCore/LowLevel/Sound/OpenAL/ALCaptureInput.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <AL/al.h>

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kProbeRate = 11025;

} // namespace

bool ALCaptureInput::IsAvailable()
{
    if (m_capture)
        return true;
    if (!m_output || !alcIsExtensionPresent(m_output, "ALC_EXT_CAPTURE"))
        return false;
    ALCdevice* probe = alcCaptureOpenDevice(nullptr, kProbeRate, AL_FORMAT_MONO16, kPacketSamples);
    if (probe)
        alcCaptureCloseDevice(probe);
    return probe != nullptr;
}

bool ALCaptureInput::Start(uint32_t rate, Receiver& receiver)
{
    Stop();
    m_capture = alcCaptureOpenDevice(nullptr, rate, AL_FORMAT_MONO16, kRingSamples);
    if (!m_capture) {
        Log::Warning(LogCategory::None, "Could not create recording audio queue input");
        return false;
    }
    alcGetError(m_capture);
    alcCaptureStart(m_capture);
    if (alcGetError(m_capture) != ALC_NO_ERROR) {
        Log::Warning(LogCategory::None, "Could not start recording audio queue");
        alcCaptureCloseDevice(m_capture);
        m_capture = nullptr;
        return false;
    }
    m_receiver = &receiver;
    return true;
}

void ALCaptureInput::Stop()
{
    if (!m_capture)
        return;
    alcCaptureStop(m_capture);
    alcCaptureCloseDevice(m_capture);
    m_capture = nullptr;
    m_receiver = nullptr;
}

void ALCaptureInput::Poll()
{
    if (!m_capture)
        return;
    for (;;) {
        ALCint ready = 0;
        alcGetIntegerv(m_capture, ALC_CAPTURE_SAMPLES, 1, &ready);
        if (ready <= 0)
            return;
        const ALCsizei count = std::min<ALCsizei>(ready, kPacketSamples);
        alcCaptureSamples(m_capture, m_packet.data(), count);
        m_receiver->Receive({reinterpret_cast<const uint8_t*>(m_packet.data()), size_t(count) * 2});
    }
}

} // namespace Corvane::EngineCore
