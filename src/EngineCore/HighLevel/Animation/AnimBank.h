// The clips that one object can play, each under a small index. A resource; an object's animation controller holds
// one, and the bank holds one reference to each of its clips. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Animation/AnimClip.h"

namespace Corvane::EngineCore {

class AnimBank final : public Resource {
public:
    static constexpr Type kType = Type::AnimBank;
    using Clips = IntegerHashTable<Ref<AnimClip>, MemoryTag::Animations>;

    static Ref<Resource> Create();
    AnimBank();

    // By ascending index. No entry is null.
    const Clips& GetClips() const { return m_clips; }
    AnimClip* GetClip(uint32_t index) const
    {
        const Ref<AnimClip>* clip = m_clips.Get(index);
        return clip ? clip->Get() : nullptr;
    }
    void RemoveAllClips();
    // Null removes the entry. False only when an entry cannot be added.
    bool SetClip(uint32_t index, AnimClip* clip);

    // A clip that cannot be loaded leaves its index out.
    bool Load() override;
    bool Reload() override { return Load(); }
    bool Save() override;
    bool GetReferencedResources(ResourceSearch& search) const override;

private:
    Clips m_clips;
};

} // namespace Corvane::EngineCore
