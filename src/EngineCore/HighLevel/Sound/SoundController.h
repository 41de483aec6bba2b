// Plays the sounds of an object's sound bank, by index, one channel for each index, placed at the object when
// spatialisation is on. The object owns it and steps it; the `sound` package drives it. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectController.h"
#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

class SNDDevice;

class SoundController final : public ObjectController {
public:
    static constexpr ObjectControllerType kType = ObjectControllerType::Sound;

    explicit SoundController(Object& object) : ObjectController(object) {}
    // Loops and paused sounds stop with it; the others play out.
    ~SoundController() override;

    SoundBank* GetSoundBank() const { return m_bank.Get(); }
    void SetSoundBank(SoundBank* bank) { m_bank = bank; }

    // For the sounds started afterwards.
    bool IsSpatializationEnabled() const { return m_flags & kSpatialization; }
    void EnableSpatialization(bool enable);
    float GetSpatializationReferenceDistance() const { return m_referenceDistance; }
    void SetSpatializationReferenceDistance(float distance) { m_referenceDistance = distance; }
    float GetSpatializationRolloffFactor() const { return m_rolloffFactor; }
    void SetSpatializationRolloffFactor(float factor) { m_rolloffFactor = factor; }

    // Indices without a sound in the bank are ignored. Playing an index that plays changes nothing; playing a paused
    // one resumes it with the new volume and looping.
    void PlaySound(uint32_t index, float volume, bool loop, float priority);
    void StopSound(uint32_t index);
    void PauseSound(uint32_t index);
    void ResumeSound(uint32_t index);
    void SetSoundVolume(uint32_t index, float volume);
    void SetSoundPitch(uint32_t index, float pitch);
    void SetSoundPlaybackProgress(uint32_t index, float progress);
    // A paused sound is playing.
    bool IsSoundPlaying(uint32_t index) const;
    bool IsSoundPaused(uint32_t index) const;
    float GetSoundPlaybackProgress(uint32_t index) const;
    void StopAllSounds();

    // Forgets the channels whose sounds have ended.
    void Update();
    // Moves the playing channels to where the object now is, when spatialisation is on.
    void UpdateChannelPositions();

    bool Load(File& file, uint8_t version) override;
    bool Save(File& file) override;
    bool Copy(const ObjectController& source) override;
    bool SearchReferencedResources(ResourceSearch& search) const override;
    // Without a bank there is nothing to play.
    bool IsEmpty() const override { return !m_bank; }
    void Reinit() override { StopAllSounds(); }
    void RunOneFrame(float, Object*) override { Update(); }
    void OnObjectUpdate() override { UpdateChannelPositions(); }

private:
    static constexpr uint32_t kSpatialization = 0x2;

    // A channel is ours while it has started nothing since our sound.
    struct Channel {
        int32_t id = -1;
        uint32_t startCount = 0;
        bool loop = false;
    };

    // -1 unless the index's sound still holds its channel.
    int32_t ChannelOf(uint32_t index) const;
    static int32_t IdOf(const Channel& channel);
    SNDSound* SoundAt(uint32_t index) const;
    Vector3 GetPosition() const;

    Ref<SoundBank> m_bank;
    uint32_t m_flags = 0;
    float m_referenceDistance = 1.0f;
    float m_rolloffFactor = 1.0f;
    // Indices come from scripts and files, and may be far apart.
    IntegerHashTable<Channel> m_channels;
};

} // namespace Corvane::EngineCore
