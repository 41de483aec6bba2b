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

int32_t HUDSounds::GetChannel(const SNDDevice& device, uint32_t index) const
{
    if (index >= m_entries.GetCount())
        return -1;
    const Entry& entry = m_entries[index];
    return entry.channel >= 0 && device.GetChannelStartCount(entry.channel) == entry.startCount ? entry.channel : -1;
}

HUDSounds::Entry* HUDSounds::Reach(uint32_t index)
{
    if (index >= m_entries.GetCount() && m_entries.AddEmpty(index + 1 - m_entries.GetCount()) == kNoIndex)
        return nullptr;
    return &m_entries[index];
}

void HUDSounds::Play(SNDDevice& device, uint32_t index, uint32_t sample, float volume, bool loop)
{
    Entry* entry = Reach(index);
    if (!entry || sample == 0)
        return;
    const int32_t channel = GetChannel(device, index);
    if (channel < 0) {
        entry->channel = device.PlaySound(sample, Floor(volume), loop, kPriority, nullptr, 0.0f, 1.0f, 0.0f);
        entry->startCount = entry->channel >= 0 ? device.GetChannelStartCount(entry->channel) : 0;
    } else if (device.IsChannelPaused(channel)) {
        device.PauseChannel(channel, false);
        device.SetChannelVolume(channel, Floor(volume));
        device.SetChannelLooping(channel, loop);
    }
}

void HUDSounds::Pause(SNDDevice& device, uint32_t index, bool pause)
{
    if (Reach(index); GetChannel(device, index) >= 0)
        device.PauseChannel(m_entries[index].channel, pause);
}

void HUDSounds::Stop(SNDDevice& device, uint32_t index)
{
    Entry* entry = Reach(index);
    if (!entry)
        return;
    const int32_t channel = GetChannel(device, index);
    if (channel < 0)
        *entry = {};
    else if (device.StopChannel(channel))
        *entry = {};
}

void HUDSounds::SetVolume(SNDDevice& device, uint32_t index, float volume)
{
    if (Reach(index); GetChannel(device, index) >= 0)
        device.SetChannelVolume(m_entries[index].channel, Floor(volume));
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
    for (uint32_t index = 0; index < m_entries.GetCount(); ++index) {
        if (const int32_t channel = GetChannel(device, index); channel >= 0)
            device.StopChannel(channel);
    }
    m_entries.RemoveAll();
}

void HUDSounds::ForgetEnded(SNDDevice& device)
{
    if (m_entries.IsEmpty() || device.IsSuspended())
        return;
    for (uint32_t index = 0; index < m_entries.GetCount(); ++index) {
        const int32_t channel = GetChannel(device, index);
        if (channel < 0 || !device.IsChannelPlaying(channel))
            m_entries[index] = {};
    }
}

} // namespace Corvane::EngineCore
