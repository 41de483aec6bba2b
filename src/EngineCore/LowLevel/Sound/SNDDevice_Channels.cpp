// Samples, streams and the channels that play them.
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

bool SNDDevice::CreateSampleFromMemory(uint32_t& sample, std::span<const uint8_t> data, bool raw, uint32_t channels,
                                       uint32_t frequency)
{
    sample = 0;
    return IsReady() && m_backend->CreateSample(sample, data, raw, channels, frequency);
}

void SNDDevice::FreeSample(uint32_t sample)
{
    if (m_initialized && sample != 0)
        m_backend->FreeSample(sample);
}

float SNDDevice::GetSampleLength(uint32_t sample)
{
    return IsReady() && sample != 0 ? m_backend->GetSampleLength(sample) : 0.0f;
}

bool SNDDevice::OpenStreamFromMemory(uint32_t& stream, std::span<const uint8_t> data)
{
    stream = 0;
    return IsReady() && m_backend->OpenStream(stream, data);
}

void SNDDevice::CloseStream(uint32_t stream)
{
    if (m_initialized && stream != 0)
        m_backend->CloseStream(stream);
}

float SNDDevice::GetStreamCursor(uint32_t stream)
{
    return IsReady() && stream != 0 ? m_backend->GetStreamCursor(stream) : 0.0f;
}

float SNDDevice::GetStreamLength(uint32_t stream)
{
    return IsReady() && stream != 0 ? m_backend->GetStreamLength(stream) : 0.0f;
}

int32_t SNDDevice::PlayMusic(uint32_t stream, float volume)
{
    if (!IsReady() || stream == 0)
        return -1;
    const int32_t channel = m_backend->PlayMusic(stream, volume * m_musicVolumeFactor);
    CountStart(channel);
    return channel;
}

void SNDDevice::SetMusicVolume(int32_t channel, float volume)
{
    if (IsReady(channel))
        m_backend->SetChannelGain(channel, volume * m_musicVolumeFactor);
}

bool SNDDevice::OpenSourceStream(SNDStreamSource& source)
{
    if (!IsReady())
        return false;
    const std::lock_guard lock(m_mutex);
    return m_backend->OpenSourceStream(source);
}

void SNDDevice::CloseSourceStream(SNDStreamSource& source)
{
    if (!m_initialized)
        return;
    const std::lock_guard lock(m_mutex);
    m_backend->CloseSourceStream(source);
}

int32_t SNDDevice::PlaySound(uint32_t sample, float volume, bool loop, float /*priority*/, const Vector3* position,
                             float rolloff, float referenceDistance, float startOffset)
{
    if (!IsReady() || sample == 0)
        return -1;
    const SNDPlayback playback = {
        .sample = sample,
        .gain = volume * m_soundVolumeFactor,
        .loop = loop,
        .position = position,
        .rolloff = rolloff,
        .referenceDistance = referenceDistance,
        .startOffset = startOffset,
    };
    const int32_t channel = m_backend->PlaySound(playback);
    CountStart(channel);
    return channel;
}

void SNDDevice::CountStart(int32_t channel)
{
    if (channel >= 0 && uint32_t(channel) < m_startCounts.size())
        ++m_startCounts[channel];
}

uint32_t SNDDevice::GetChannelStartCount(int32_t channel) const
{
    return channel >= 0 && uint32_t(channel) < m_startCounts.size() ? m_startCounts[channel] : 0;
}

bool SNDDevice::StopChannel(int32_t channel)
{
    return m_initialized && channel >= 0 && m_backend->StopChannel(channel);
}

void SNDDevice::StopChannelIfPaused(int32_t channel)
{
    if (m_initialized && channel >= 0 && m_backend->IsChannelPaused(channel))
        m_backend->StopChannel(channel);
}

void SNDDevice::StopAllChannels()
{
    if (m_initialized)
        m_backend->StopAllChannels();
}

void SNDDevice::PauseChannel(int32_t channel, bool pause)
{
    if (IsReady(channel))
        m_backend->PauseChannel(channel, pause);
}

bool SNDDevice::IsChannelPaused(int32_t channel)
{
    return IsReady(channel) && m_backend->IsChannelPaused(channel);
}

bool SNDDevice::IsChannelPlaying(int32_t channel)
{
    return IsReady(channel) && m_backend->IsChannelPlaying(channel);
}

void SNDDevice::SetChannelVolume(int32_t channel, float volume)
{
    if (IsReady(channel))
        m_backend->SetChannelGain(channel, volume * m_soundVolumeFactor);
}

void SNDDevice::SetChannelPitch(int32_t channel, float pitch)
{
    if (IsReady(channel))
        m_backend->SetChannelPitch(channel, pitch);
}

void SNDDevice::SetChannelLooping(int32_t channel, bool loop)
{
    if (IsReady(channel))
        m_backend->SetChannelLooping(channel, loop);
}

void SNDDevice::SetChannelPosition(int32_t channel, const Vector3& position)
{
    if (IsReady(channel))
        m_backend->SetChannelPosition(channel, position);
}

float SNDDevice::GetChannelPlaybackProgress(int32_t channel)
{
    return IsReady(channel) ? m_backend->GetChannelProgress(channel) : 0.0f;
}

void SNDDevice::SetChannelPlaybackProgress(int32_t channel, float progress)
{
    if (IsReady(channel))
        m_backend->SetChannelProgress(channel, progress);
}

} // namespace Corvane::EngineCore
