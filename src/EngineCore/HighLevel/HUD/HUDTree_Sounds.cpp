#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

namespace {

SNDDevice* GetDevice()
{
    return Kernel::GetInstance().GetSNDDevice();
}

} // namespace

void HUDTree::SetSoundBank(SoundBank* bank)
{
    if (bank == m_soundBank)
        return;
    if (m_soundBank)
        StopAllSounds();
    m_soundBank = bank;
}

// The device, when the index names a sound of the bank.
SNDDevice* HUDTree::GetSoundDevice(uint32_t index) const
{
    SNDDevice* device = GetDevice();
    return device && m_soundBank && index < m_soundBank->GetSoundCount() ? device : nullptr;
}

void HUDTree::PlaySound(uint32_t index, float volume, bool loop)
{
    SNDDevice* device = GetSoundDevice(index);
    if (const SNDSound* sound = device ? m_soundBank->GetSound(index) : nullptr)
        m_sounds.Play(*device, index, sound->GetSample(), volume, loop);
}

void HUDTree::PauseSound(uint32_t index)
{
    if (SNDDevice* device = GetSoundDevice(index))
        m_sounds.Pause(*device, index, true);
}

void HUDTree::ResumeSound(uint32_t index)
{
    if (SNDDevice* device = GetSoundDevice(index))
        m_sounds.Pause(*device, index, false);
}

void HUDTree::StopSound(uint32_t index)
{
    if (SNDDevice* device = GetSoundDevice(index))
        m_sounds.Stop(*device, index);
}

void HUDTree::SetSoundVolume(uint32_t index, float volume)
{
    if (SNDDevice* device = GetSoundDevice(index))
        m_sounds.SetVolume(*device, index, volume);
}

void HUDTree::StopAllSounds()
{
    if (SNDDevice* device = GetDevice())
        m_sounds.StopAll(*device);
}

float HUDTree::GetSoundPlaybackProgress(uint32_t index) const
{
    SNDDevice* device = GetDevice();
    return device && m_soundBank ? m_sounds.GetPlaybackProgress(*device, index) : 0.0f;
}

bool HUDTree::IsSoundPlaying(uint32_t index) const
{
    const SNDDevice* device = GetDevice();
    return device && m_soundBank && m_sounds.IsPlaying(*device, index);
}

bool HUDTree::IsSoundPaused(uint32_t index) const
{
    SNDDevice* device = GetDevice();
    return device && m_soundBank && m_sounds.IsPaused(*device, index);
}

void HUDTree::ForgetEndedSounds()
{
    if (SNDDevice* device = GetDevice(); device && m_soundBank)
        m_sounds.ForgetEnded(*device);
}

} // namespace Corvane::EngineCore
