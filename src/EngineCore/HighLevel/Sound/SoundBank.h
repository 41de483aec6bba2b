// The sounds that one object or one HUD can play, each under a small number of its own. The sounds are resources of
// their own, which banks share. A resource; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Resource/Resource.h"
#include "EngineCore/LowLevel/Sound/SNDSound.h"

namespace Corvane::EngineCore {

class SoundBank final : public Resource {
public:
    static constexpr Type kType = Type::SoundBank;

    static Ref<Resource> Create();
    SoundBank() : Resource(kType) { SetSavable(true); }
    ~SoundBank() override { RemoveAllSounds(); }

    // One more than the largest index, and 0 for an empty bank.
    uint32_t GetSoundCount() const { return m_nextIndex; }
    // Null for an index without a sound.
    SNDSound* GetSound(uint32_t index) const;
    // By index, in the order of the indices.
    const IntegerHashTable<Ref<SNDSound>, MemoryTag::Sounds>& GetSounds() const { return m_sounds; }

    // Null takes the index's sound away. False when there is no room for it.
    bool SetSound(uint32_t index, SNDSound* sound);
    void RemoveAllSounds();

    // A sound that cannot be had leaves its index empty.
    bool Load() override;
    bool Reload() override { return Load(); }
    bool Save() override;
    bool GetReferencedResources(ResourceSearch& search) const override;

private:
    void UpdateNextIndex();

    IntegerHashTable<Ref<SNDSound>, MemoryTag::Sounds> m_sounds;
    uint32_t m_nextIndex = 0;
};

} // namespace Corvane::EngineCore
