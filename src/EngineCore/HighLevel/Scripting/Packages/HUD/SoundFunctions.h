// The `hud` rows of the sounds of a HUD's sound bank. Volumes run from 0 to 255, and so does the progress.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"
#include "EngineCore/HighLevel/Sound/SoundBank.h"

namespace Corvane::EngineCore::ScriptHUD {

inline float VolumeOf(float volume)
{
    return Math::Clamp(volume / 255.0f, 0.0f, 1.0f);
}

inline bool SetSoundBank(CurrentHUD hud, const char* name)
{
    return SetNamed<SoundBank>(name, [&](SoundBank* bank) { hud->SetSoundBank(bank); });
}

inline string_view GetSoundBankName(CurrentHUD hud)
{
    return NameOf(hud->GetSoundBank());
}

inline void PlaySound(UserHUD hud, uint32_t index, float volume, bool loop)
{
    hud->PlaySound(index, VolumeOf(volume), loop);
}

template <void (HUDTree::*Control)(uint32_t)>
void ControlSound(UserHUD hud, uint32_t index)
{
    (hud.hud.*Control)(index);
}

inline void StopAllSounds(UserHUD hud)
{
    hud->StopAllSounds();
}

inline void SetSoundVolume(UserHUD hud, uint32_t index, float volume)
{
    hud->SetSoundVolume(index, VolumeOf(volume));
}

inline float GetSoundPlaybackProgress(UserHUD hud, uint32_t index)
{
    return hud->GetSoundPlaybackProgress(index) * 255.0f;
}

template <bool (HUDTree::*Query)(uint32_t) const>
bool QuerySound(UserHUD hud, uint32_t index)
{
    return (hud.hud.*Query)(index);
}

} // namespace Corvane::EngineCore::ScriptHUD
