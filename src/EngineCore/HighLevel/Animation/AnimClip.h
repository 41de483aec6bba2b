// One animation: a channel of keyed tracks for each joint that it moves, found by the CRC-32 of the joint's name.
// A resource, shared by the banks that list it. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Animation/AnimCurve.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class AnimClip final : public Resource {
public:
    static constexpr Type kType = Type::AnimClip;
    using Channels = IntegerHashTable<AnimChannel, MemoryTag::Animations>;

    static Ref<Resource> Create();
    AnimClip();

    const Channels& GetChannels() const { return m_channels; }
    const AnimChannel* GetChannel(uint32_t jointID) const { return m_channels.Get(jointID); }
    AnimChannel* GetChannel(uint32_t jointID) { return m_channels.Get(jointID); }
    void RemoveAllChannels();
    // False, changing nothing, for an identifier that is there already.
    bool AddChannel(uint32_t jointID, const String& name);

    // Over the keys of every track; 0 and 0 when there are none. Loading computes them again.
    uint32_t GetFirstKeyFrame() const { return m_firstKeyFrame; }
    uint32_t GetLastKeyFrame() const { return m_lastKeyFrame; }
    void ComputeKeyFrameRange();

    // A clip that repeats a joint fails to load, and keeps the channels before it.
    bool Load() override;
    bool Reload() override { return Load(); }
    bool Save() override;
    uint32_t GetMemorySize() const override;

private:
    Channels m_channels;
    uint32_t m_firstKeyFrame = 0;
    uint32_t m_lastKeyFrame = 0;
};

} // namespace Corvane::EngineCore
