// A scene's music: its list of pieces, the cross-fade from one to the next, and the ramp of the volume.
// The scene owns it, and steps it even while paused. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Sound/SNDMusic.h"

namespace Corvane::EngineCore {

class SceneSoundManager {
public:
    using Music = SNDMusic;

    // Null, and a piece that is listed already, are ignored.
    void AddMusic(Music* music);
    uint32_t GetMusicCount() const { return m_musics.GetCount(); }
    // Null beyond the count.
    Music* GetMusicAt(uint32_t index) const { return index < GetMusicCount() ? m_musics[index].Get() : nullptr; }

    // Both start a cross-fade, of so many seconds. Null, like an index beyond the count, fades to silence.
    void PlayMusic(uint32_t index, float fadeTime) { PlayAdditionalMusic(GetMusicAt(index), fadeTime); }
    void PlayAdditionalMusic(Music* music, float fadeTime);
    // The two are the same unless a cross-fade runs.
    Music* GetCurrentMusic() const { return m_playback.current.music; }
    Music* GetNextMusic() const { return m_playback.next.music; }
    // Seconds, and 0 without a current music. The position is the device's cursor, which runs ahead of what is heard.
    float GetCurrentMusicPosition() const;
    float GetCurrentMusicDuration() const;
    // The position over the duration, within 0..1.
    float GetPlaybackProgress() const;

    void SetMusicVolume(float volume, float rampTime);
    // As far as the ramp has come.
    float GetMusicVolume() const { return m_playback.volume; }

    // There is no analyzer. Scripts may still ask for it.
    void EnableSpectrumAnalyzer(bool) {}
    float GetSpectrumLevel(uint32_t /*band*/) const { return 0.0f; }

    void Update(float dt);
    // Neither stops a channel. Reset keeps the list.
    void Reset() { m_playback = {}; }
    void RemoveAllMusics();

    bool SearchReferencedResources(ResourceSearch& search) const;
    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file) const;

private:
    static constexpr int32_t kNoChannel = -1;

    struct Voice {
        Ref<Music> music;
        int32_t channel = kNoChannel;
    };

    // A scene's music rises from silence in its first half second.
    struct Playback {
        Voice current;
        Voice next;
        float fadeTime = 0.5f;
        float fadeElapsed = 0.0f;
        float volume = 0.0f;
        float targetVolume = 1.0f;
        float rampTimeLeft = 0.5f;
    };

    void RampVolume(float dt);
    void CrossFade(float dt);

    Array<Ref<Music>> m_musics;
    Playback m_playback;
};

} // namespace Corvane::EngineCore
