#include "EngineCore/HighLevel/Scene/SceneSoundManager.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersion = 1;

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

void SceneSoundManager::PlayAdditionalMusic(Music* music, float fadeTime)
{
    if (music == GetNextMusic())
        return;
    // TODO(sound): stop the next channel, if there is one and it is not the current one. Then start the music, unless
    // it is null, at volume 0, and make its channel the next.
    m_playback.next = {music, kNoChannel};
    m_playback.fadeTime = fadeTime;
    m_playback.fadeElapsed = 0.0f;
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
    // TODO(sound): otherwise give the current channel the volume.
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
        // TODO(sound): stop the current channel.
        m_playback.current = m_playback.next;
        m_playback.next.channel = kNoChannel;
        m_playback.fadeElapsed = m_playback.fadeTime = 0.0f;
    }
    // TODO(sound): otherwise, with f = elapsed / fade time, give the current channel (1 - f) and the next f of the
    // volume.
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
        AddMusic(Resource::GetFactory().GetReferencedResource(Resource::Type::Music, file.Read<String>()));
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
