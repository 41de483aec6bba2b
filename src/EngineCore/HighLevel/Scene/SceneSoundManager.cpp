#include "EngineCore/HighLevel/Scene/SceneSoundManager.h"

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersion = 1;

SNDDevice* GetDevice()
{
    return Kernel::GetInstance().GetSNDDevice();
}

void StopChannel(int32_t channel)
{
    if (SNDDevice* device = GetDevice(); device && channel >= 0)
        device->StopChannel(channel);
}

void SetChannelVolume(int32_t channel, float volume)
{
    if (SNDDevice* device = GetDevice(); device && channel >= 0)
        device->SetMusicVolume(channel, volume);
}

} // namespace

void SceneSoundManager::AddMusic(Music* music)
{
    if (music)
        m_musics.AddIfNotPresent(music);
}

void SceneSoundManager::RemoveAllMusics()
{
    m_playback.current.music = nullptr;
    m_playback.next.music = nullptr;
    m_musics.RemoveAll(true);
}

// Going back to the music that fades out keeps it playing on where it is, and ends the fade at once.
void SceneSoundManager::PlayAdditionalMusic(Music* music, float fadeTime)
{
    Voice& current = m_playback.current;
    Voice& next = m_playback.next;
    if (music == next.music)
        return;
    if (next.channel != current.channel)
        StopChannel(next.channel);
    if (music && music == current.music) {
        next = current;
        m_playback.fadeTime = m_playback.fadeElapsed = 0.0f;
        return;
    }
    SNDDevice* device = GetDevice();
    next = {music, music && device ? device->PlayMusic(music->GetStream(), 0.0f) : kNoChannel};
    m_playback.fadeTime = fadeTime;
    m_playback.fadeElapsed = 0.0f;
}

float SceneSoundManager::GetCurrentMusicPosition() const
{
    return GetCurrentMusic() ? GetCurrentMusic()->GetPlaybackCursor() : 0.0f;
}

float SceneSoundManager::GetCurrentMusicDuration() const
{
    return GetCurrentMusic() ? GetCurrentMusic()->GetLength() : 0.0f;
}

float SceneSoundManager::GetPlaybackProgress() const
{
    return Math::Clamp01(GetCurrentMusicPosition() * Math::InvIfNotNull(GetCurrentMusicDuration()));
}

void SceneSoundManager::SetMusicVolume(float volume, float rampTime)
{
    m_playback.targetVolume = volume;
    m_playback.rampTimeLeft = rampTime;
}

void SceneSoundManager::Update(float dt)
{
    RampVolume(dt);
    if (GetCurrentMusic() != GetNextMusic())
        CrossFade(dt);
    else
        SetChannelVolume(m_playback.current.channel, m_playback.volume);
}

void SceneSoundManager::RampVolume(float dt)
{
    float& volume = m_playback.volume;
    float& timeLeft = m_playback.rampTimeLeft;
    if (Math::IsNearZero(volume - m_playback.targetVolume))
        return;
    if (timeLeft > Math::kEpsilon) {
        volume = Math::Clamp01(Math::Lerp(volume, m_playback.targetVolume, std::min(dt / timeLeft, 1.0f)));
        timeLeft = std::max(timeLeft - dt, 0.0f);
    } else {
        volume = m_playback.targetVolume;
    }
}

void SceneSoundManager::CrossFade(float dt)
{
    if (m_playback.fadeElapsed >= m_playback.fadeTime) {
        StopChannel(m_playback.current.channel);
        m_playback.current = m_playback.next;
        m_playback.next.channel = kNoChannel;
        m_playback.fadeElapsed = m_playback.fadeTime = 0.0f;
    } else {
        const float f = m_playback.fadeElapsed * Math::InvIfNotNull(m_playback.fadeTime);
        SetChannelVolume(m_playback.current.channel, (1 - f) * m_playback.volume);
        SetChannelVolume(m_playback.next.channel, f * m_playback.volume);
    }
    m_playback.fadeElapsed += dt;
}

bool SceneSoundManager::SearchReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    for (const Music* music : m_musics)
        added |= search.Visit(music);
    return added;
}

bool SceneSoundManager::Load(File& file)
{
    file >> Spare<uint8_t>(); // the version
    const uint32_t count = file.ReadCount(sizeof(uint32_t));
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i)
        AddMusic(Resource::GetFactory().GetReferencedResource<Music>(file.Read<String>()));
    return !file.HasOverrun();
}

bool SceneSoundManager::Save(File& file) const
{
    file << kVersion << GetMusicCount();
    for (const Music* music : m_musics)
        file << music->GetNameForSave();
    return true;
}

} // namespace Corvane::EngineCore
