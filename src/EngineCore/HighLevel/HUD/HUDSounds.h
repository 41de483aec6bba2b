// Which sound device channel each sound of a HUD's sound bank plays on, so that it can be paused, resumed, stopped or
// turned down later, and forgotten once it has ended. HUD sounds sit at the listener and do not fade with distance.
// Part of a HUD tree; main thread only.
//
// The callers have checked the index against the bank, whose indices may be sparse and large: only the sounds that
// were started take an entry. A channel that has started another sound since is no longer
// this sound's: each entry keeps the count of starts that its channel had.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"

namespace Corvane::EngineCore {

class SNDDevice;

class HUDSounds {
public:
    // Starts the sample unless the index plays already. A paused one resumes with the new volume and loop flag.
    void Play(SNDDevice& device, uint32_t index, uint32_t sample, float volume, bool loop);
    void Pause(SNDDevice& device, uint32_t index, bool pause);
    // The index is forgotten only when the device stopped its channel.
    void Stop(SNDDevice& device, uint32_t index);
    void SetVolume(SNDDevice& device, uint32_t index, float volume);

    // A paused sound is playing.
    bool IsPlaying(const SNDDevice& device, uint32_t index) const { return GetChannel(device, index) >= 0; }
    bool IsPaused(SNDDevice& device, uint32_t index) const;
    float GetPlaybackProgress(SNDDevice& device, uint32_t index) const; // 0..1

    // Nothing while the device is suspended.
    void StopAll(SNDDevice& device);
    void ForgetEnded(SNDDevice& device);
    uint32_t GetEntryCount() const { return m_entries.GetCount(); }

private:
    struct Entry {
        int32_t channel = -1;
        uint32_t startCount = 0;
    };

    // -1 for none.
    int32_t GetChannel(const SNDDevice& device, uint32_t index) const;
    static int32_t GetChannel(const SNDDevice& device, const Entry& entry);

    IntegerHashTable<Entry> m_entries; // by sound index
};

} // namespace Corvane::EngineCore
