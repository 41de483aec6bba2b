// The per-frame pose: the layers' clips blended into the object's transform and its skeleton's joints.
#include "EngineCore/HighLevel/Animation/AnimController.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kLeastLevel = 1e-6f;
constexpr float kLeastIntervalSpread = 1e-6f;
// A skeleton that nobody has seen for this long (in seconds) is left as it was.
constexpr float kUnseenSkeletonTime = 1.0f;

using Type = AnimTrack::Type;

// At most one key per layer, on the stack.
template <class Value>
class BlendKeys {
public:
    void Add(float weight, const Value& value) { m_keys[m_count++] = {weight, value}; }
    bool IsEmpty() const { return m_count == 0; }

    // The weights count only against each other. Rotations are slerped one after the other, from the first.
    Value ComputeFinal()
    {
        float sum = 0.0f;
        for (const auto& key : Keys())
            sum += key.weight;
        const float scale = Math::Inv(sum);
        for (auto& key : Keys())
            key.weight *= scale;

        if constexpr (std::is_same_v<Value, Quaternion>) {
            Quaternion result = m_keys[0].value;
            for (const auto& key : Keys().subspan(1))
                result = AnimValue<Quaternion>::Interpolate(result, key.value, key.weight);
            return result;
        } else {
            Value result;
            for (const auto& key : Keys())
                result += key.value * key.weight;
            return result;
        }
    }

private:
    std::span<AnimController::BlendKey<Value>> Keys() { return {m_keys.data(), m_count}; }

    std::array<AnimController::BlendKey<Value>, AnimController::kLayerCount> m_keys;
    uint8_t m_count = 0;
};

template <class Value>
bool EvaluateTrack(const AnimChannel& channel, Type type, float cursor, Value& value)
{
    const AnimTrack* track = channel.GetTrack(type);
    return track && track->Evaluate(cursor, value);
}

float GetPoseInterval(const AnimController::UpdateRate& rate, float screenSize)
{
    if (screenSize >= rate.highScreenSize)
        return rate.minInterval;
    if (screenSize <= rate.lowScreenSize)
        return rate.maxInterval;
    const float reach =
        1.0f + (rate.lowScreenSize - screenSize) * Math::InvIfNotNull(rate.highScreenSize - rate.lowScreenSize);
    return rate.minInterval + reach * (rate.maxInterval - rate.minInterval);
}

} // namespace

bool AnimController::Update(float dt, const Object* camera, bool force)
{
    if (!m_bank)
        return true;

    const ObjectCameraAttributes* lens = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    if (!force && lens && m_rate.maxInterval - m_rate.minInterval > kLeastIntervalSpread) {
        m_sinceLastPose += dt;
        const float screenSize = lens->ComputeScreenSize(GetObject().GetBoundingBox());
        if (GetPoseInterval(m_rate, screenSize) > m_sinceLastPose) {
            UpdatePlaybackCursors(dt);
            return true;
        }
    }

    Contributors contributors;
    const std::span<const Contributor> taking(contributors.data(), GatherContributors(contributors));
    UpdateObjectChannel(taking);
    UpdateSkeleton(taking, force);
    m_sinceLastPose = 0.0f;
    UpdatePlaybackCursors(dt);
    return true;
}

uint8_t AnimController::GatherContributors(Contributors& contributors) const
{
    uint8_t count = 0;
    for (const Layer& layer : m_layers) {
        if (layer.bits.Has(LayerBit::OutOfRange) || layer.level < kLeastLevel)
            continue;
        const AnimClip* clip = m_bank->GetClip(layer.clip);
        if (clip && !clip->GetChannels().IsEmpty())
            contributors[count++] = {&layer, clip};
    }
    return count;
}

void AnimController::UpdateObjectChannel(std::span<const Contributor> contributors)
{
    BlendKeys<Vector3> translations, scales;
    BlendKeys<Quaternion> rotations;
    for (const auto& [layer, clip] : contributors) {
        const AnimChannel* channel = clip->GetChannel(m_objectChannelID);
        if (!channel || channel->GetTracks().IsEmpty())
            continue;
        Vector3 translation, scale;
        Quaternion rotation;
        if (EvaluateTrack(*channel, Type::Translation, layer->cursor, translation))
            translations.Add(layer->level, translation);
        if (EvaluateTrack(*channel, Type::Rotation, layer->cursor, rotation))
            rotations.Add(layer->level, rotation);
        if (EvaluateTrack(*channel, Type::Scale, layer->cursor, scale))
            scales.Add(layer->level, scale);
    }

    Transform& transform = GetObject().GetTransform();
    if (!translations.IsEmpty())
        transform.SetTranslation(translations.ComputeFinal(), Space::Parent);
    if (!rotations.IsEmpty())
        transform.SetRotation(rotations.ComputeFinal(), Space::Parent);
    if (!scales.IsEmpty())
        transform.SetScale(scales.ComputeFinal());
}

bool AnimController::UpdateSkeleton(std::span<const Contributor> contributors, bool force)
{
    Object& owner = GetObject();
    const auto* shape = owner.GetAttributes<ObjectShapeAttributes>();
    GFXMeshInstance* instance = shape ? shape->GetMeshInstance() : nullptr;
    if (!instance)
        return false;
    const bool seen = instance->GetTimeSinceLastRender() <= kUnseenSkeletonTime;
    if (!force && !m_flags.Has(Flag::AlwaysPoseSkeleton) && !seen)
        return false;
    GFXSkinningData* skinning = instance->GetMesh() ? instance->GetSkinningData() : nullptr;
    const GFXSkeleton* skeleton = skinning ? skinning->GetSkeleton() : nullptr;
    if (!skeleton)
        return false;

    skinning->SetUpdateMode(GFXSkinningData::UpdateMode::Write);
    const bool withScale = !m_flags.Has(Flag::IgnoreScale);
    const uint8_t jointCount = std::min(skeleton->GetJointCount(), skinning->GetJointCount());
    for (uint8_t j = 0; j < jointCount; ++j) {
        const GFXSkeleton::Joint& rest = skeleton->GetJointAt(j);
        const uint32_t key = skeleton->GetJointKeyAt(j);
        BlendKeys<Vector3> translations, scales;
        BlendKeys<Quaternion> rotations;
        for (const auto& [layer, clip] : contributors) {
            Vector3 translation = rest.translation, scale = rest.scale;
            Quaternion rotation = rest.rotation;
            if (const AnimChannel* channel = clip->GetChannel(key)) {
                if (EvaluateTrack(*channel, Type::Translation, layer->cursor, translation) &&
                    layer->skeletonScale != 1.0f)
                    translation *= layer->skeletonScale;
                EvaluateTrack(*channel, Type::Rotation, layer->cursor, rotation);
                EvaluateTrack(*channel, Type::Scale, layer->cursor, scale);
            } else if (layer->bits.Has(LayerBit::IgnoreNotAnimatedChannels)) {
                continue;
            }
            translations.Add(layer->level, translation);
            rotations.Add(layer->level, rotation);
            if (withScale)
                scales.Add(layer->level, scale);
        }
        if (translations.IsEmpty())
            continue;
        GFXSkinningData::Pose& pose = skinning->GetJointAt(j).pose;
        pose.localTranslation = translations.ComputeFinal();
        pose.localRotation = rotations.ComputeFinal();
        pose.localScale = scales.IsEmpty() ? rest.scale : scales.ComputeFinal();
    }
    skinning->Update();
    owner.InvalidateBoundingVolumes();
    return true;
}

} // namespace Corvane::EngineCore
