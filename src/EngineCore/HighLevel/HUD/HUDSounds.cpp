#include "EngineCore/HighLevel/HUD/HUDSounds.h"

#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#include <cmath>

namespace Corvane::EngineCore {

namespace {

constexpr float kPriority = 0.5f;

// Volumes below nothing, or none at all, are silence.
float Floor(float volume)
{
    return volume > 0.0f ? volume : 0.0f;
}

} // namespace

int32_t HUDSounds::GetChannel(const SNDDevice& device, const Entry& entry)
{
    return entry.channel >= 0 && device.GetChannelStartCount(entry.channel) == entry.startCount ? entry.channel : -1;
}

int32_t HUDSounds::GetChannel(const SNDDevice& device, uint32_t index) const
{
    const Entry* entry = m_entries.Get(index);
    return entry ? GetChannel(device, *entry) : -1;
}

void HUDSounds::Play(SNDDevice& device, uint32_t index, uint32_t sample, float volume, bool loop)
{
    if (sample == 0)
        return;
    const int32_t channel = GetChannel(device, index);
    if (channel < 0) {
        Entry entry;
        entry.channel = device.PlaySound(sample, Floor(volume), loop, kPriority, nullptr, 0.0f, 1.0f, 0.0f);
        if (entry.channel < 0) {
            m_entries.Remove(index);
            return;
        }
        entry.startCount = device.GetChannelStartCount(entry.channel);
        if (!m_entries.Set(index, entry) && !m_entries.Add(index, entry))
            device.StopChannel(entry.channel); // a sound that could not be remembered could not be stopped
    } else if (device.IsChannelPaused(channel)) {
        device.PauseChannel(channel, false);
        device.SetChannelVolume(channel, Floor(volume));
        device.SetChannelLooping(channel, loop);
    }
}

void HUDSounds::Pause(SNDDevice& device, uint32_t index, bool pause)
{
    if (const int32_t channel = GetChannel(device, index); channel >= 0)
        device.PauseChannel(channel, pause);
}

void HUDSounds::Stop(SNDDevice& device, uint32_t index)
{
    const int32_t channel = GetChannel(device, index);
    if (channel < 0 || device.StopChannel(channel))
        m_entries.Remove(index);
}

void HUDSounds::SetVolume(SNDDevice& device, uint32_t index, float volume)
{
    if (const int32_t channel = GetChannel(device, index); channel >= 0)
        device.SetChannelVolume(channel, Floor(volume));
}

bool HUDSounds::IsPaused(SNDDevice& device, uint32_t index) const
{
    const int32_t channel = GetChannel(device, index);
    return channel >= 0 && device.IsChannelPaused(channel);
}

float HUDSounds::GetPlaybackProgress(SNDDevice& device, uint32_t index) const
{
    const int32_t channel = GetChannel(device, index);
    return channel >= 0 ? device.GetChannelPlaybackProgress(channel) : 0.0f;
}

void HUDSounds::StopAll(SNDDevice& device)
{
    if (device.IsSuspended())
        return;
    for (const Entry& entry : m_entries.GetValues()) {
        if (const int32_t channel = GetChannel(device, entry); channel >= 0)
            device.StopChannel(channel);
    }
    m_entries.RemoveAll();
}

void HUDSounds::ForgetEnded(SNDDevice& device)
{
    if (m_entries.IsEmpty() || device.IsSuspended())
        return;
    m_entries.RemoveIf([&](uint32_t, const Entry& entry) {
        const int32_t channel = GetChannel(device, entry);
        return channel < 0 || !device.IsChannelPlaying(channel);
    });
}

} // namespace Corvane::EngineCore
