// Plays an object's animation: eight blend layers, each running one clip of the object's bank with its own mode,
// cursor, speed, range and level, blended into the object's own transform (through its object channel) and into the
// joints of its skinned mesh. Owned by the object; holds one reference to its bank. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Animation/AnimBank.h"
#include "EngineCore/HighLevel/Object/ObjectController.h"

#include <array>
#include <limits>

namespace Corvane::EngineCore {

class AnimController final : public ObjectController {
public:
    static constexpr ObjectControllerType kType = ObjectControllerType::Animation;
    static constexpr uint8_t kLayerCount = 8;

    // Scripts know these numbers. Any other mode is kept, and holds the cursor still.
    enum class PlaybackMode : uint32_t { Once, OnceReversed, Loop, LoopReversed, LoopMirrored };

    enum class LayerBit : uint8_t {
        Forward = 0x1,                   // the way a mirrored loop runs now
        OutOfRange = 0x2,                // a finished Once layer, left out of blending
        IgnoreNotAnimatedChannels = 0x4, // a joint that the clip lacks gets nothing, not the bind pose
        IgnoreIfCursorOutOfRange = 0x8,  // a finished Once layer goes out of range
    };
    using LayerBits = Flags<LayerBit>;

    enum class Flag : uint32_t {
        AlwaysPoseSkeleton = 0x1, // even when the mesh has not been drawn for a second
        IgnoreScale = 0x2,        // joints keep their bind-pose scale
    };

    struct Layer {
        LayerBits bits = {LayerBit::Forward, LayerBit::IgnoreNotAnimatedChannels, LayerBit::IgnoreIfCursorOutOfRange};
        uint32_t mode = uint32_t(PlaybackMode::Loop);
        uint32_t clip = 0;
        float cursor = 1.0f; // in key frames
        float speed = 60.0f; // key frames per second
        float level = 0.0f;  // from 0 to 1
        uint32_t firstKeyFrame = 0;
        uint32_t lastKeyFrame = 1;
        float skeletonScale = 1.0f; // on the joint translations that the layer's clip gives
    };

    // One layer's share of a blended value.
    template <class Value>
    struct BlendKey {
        float weight;
        Value value;
    };
    using JointTBlendKey = BlendKey<Vector3>;
    using JointRBlendKey = BlendKey<Quaternion>;
    using JointSBlendKey = BlendKey<Vector3>;

    explicit AnimController(Object& object);
    ~AnimController() override;

    AnimBank* GetAnimBank() const { return m_bank.Get(); }
    // Layer 0 takes the range of the lowest entry's clip, and its cursor goes to the start; its clip index stays.
    void SetAnimBank(AnimBank* bank);

    Flags<Flag> GetFlags() const { return m_flags; }
    void SetFlags(Flags<Flag> flags) { m_flags = flags; }

    // Null from layer 8 on. Every setter below ignores such a layer.
    const Layer* GetLayer(uint8_t layer) const { return layer < kLayerCount ? &m_layers[layer] : nullptr; }
    // A new index puts the layer back in range and runs it forwards, over its clip's range if the bank has the clip.
    void ChangeClip(uint8_t layer, uint32_t clip);
    void SetPlaybackSpeed(uint8_t layer, float speed);
    // Clamped to [0, 1].
    void SetPlaybackLevel(uint8_t layer, float level);
    // Both bring the cursor inside the new end.
    void SetPlaybackKeyFrameBegin(uint8_t layer, uint32_t keyFrame);
    void SetPlaybackKeyFrameEnd(uint8_t layer, uint32_t keyFrame);
    // These three put the layer back in range.
    void SetPlaybackMode(uint8_t layer, uint32_t mode);
    void SetPlaybackCursor(uint8_t layer, float cursor);
    void MatchPlaybackCursor(uint8_t layer, uint8_t otherLayer);
    void SetPlaybackIgnoreNotAnimatedChannels(uint8_t layer, bool ignore);
    void SetPlaybackIgnoreIfCursorOutOfRange(uint8_t layer, bool ignore);
    void SetSkeletonScale(uint8_t layer, float scale);

    // The clip channel that moves the object itself, by the CRC-32 of its name.
    const String& GetObjectChannelName() const { return m_objectChannelName; }
    uint32_t GetObjectChannelID() const { return m_objectChannelID; }
    void SetObjectChannel(const String& name);

    // Smaller objects on the screen are posed less often: every minimum interval (in seconds) at the high screen size
    // and above, every maximum interval at the low size and below.
    struct UpdateRate {
        float minInterval = 0.0f;
        float maxInterval = 0.1f;
        float highScreenSize = 0.0f;
        float lowScreenSize = 0.0f;
    };
    const UpdateRate& GetUpdateRate() const { return m_rate; }
    void SetUpdateRate(const UpdateRate& rate) { m_rate = rate; }

    // Poses the object from the cursors as they stand, then advances them. Force poses at once, and the skeleton even
    // if nobody saw it lately.
    bool Update(float dt, const Object* camera, bool force);
    void UpdatePlaybackCursors(float dt);

    // The record holds the bank and the settings, not the layers.
    bool Load(File& file, uint8_t version) override;
    bool Save(File& file) override;
    bool Copy(const ObjectController& source) override;
    bool IsEmpty() const override { return !m_bank; }
    bool SearchReferencedResources(ResourceSearch& search) const override;
    void RunOneFrame(float dt, Object* camera) override { Update(dt, camera, false); }

private:
    // A layer that takes part in this update's blend, with its clip.
    struct Contributor {
        const Layer* layer;
        const AnimClip* clip;
    };
    using Contributors = std::array<Contributor, kLayerCount>;

    uint8_t GatherContributors(Contributors& contributors) const;
    void UpdateObjectChannel(std::span<const Contributor> contributors);
    bool UpdateSkeleton(std::span<const Contributor> contributors, bool force);
    Layer* FindLayer(uint8_t layer) { return layer < kLayerCount ? &m_layers[layer] : nullptr; }

    Ref<AnimBank> m_bank;
    Flags<Flag> m_flags;
    std::array<Layer, kLayerCount> m_layers;
    uint32_t m_objectChannelID = 0;
    String m_objectChannelName;
    float m_sinceLastPose = std::numeric_limits<float>::max(); // seconds
    UpdateRate m_rate;
};

} // namespace Corvane::EngineCore
