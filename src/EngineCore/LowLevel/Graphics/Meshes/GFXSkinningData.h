// The moving copy of a skeleton that one mesh instance carries. Animation and scripts write each joint's pose, and
// `Update` turns the poses into the matrices that the device skins with. Counted; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXSkeleton.h"

#include <bitset>

namespace Corvane::EngineCore {

class GFXSkinningData final : public RefCounter {
public:
    // Announces what the caller does before its `Update`; after mere reading there is nothing to compute.
    enum class UpdateMode : uint8_t { None, Read, Write };

    // All that a clone takes over from its master.
    struct Pose {
        // Relative to the parent: at rest, or as animation left them.
        Vector3 localTranslation;
        Quaternion localRotation;
        Vector3 localScale = Vector3::One();
        Vector3 customScale = Vector3::One();

        // In model space, blended in by their factors.
        Vector3 translationOverride;
        float translationOverrideFactor = 0.0f;
        Quaternion rotationOverride;
        float rotationOverrideFactor = 0.0f;
    };

    struct Joint {
        Pose pose;
        Vector3 customTranslation; // in the joint's own frame; a root ignores it
        Quaternion customRotation; // kept for scripts, and not applied
        uint8_t parentIndex = GFXSkeleton::kNoJoint;

        // In model space, from the last `Update`. The scale is the joint's own and does not include its parents'.
        Vector3 translation;
        Quaternion rotation;
        Vector3 scale = Vector3::One();
        Matrix44 skinningMatrix; // from the bind pose to this one
    };

    GFXSkeleton* GetSkeleton() const { return m_skeleton.Get(); }
    void SetSkeleton(GFXSkeleton* skeleton);
    void ResetToBindPose();

    // In the skeleton's order.
    uint8_t GetJointCount() const { return uint8_t(m_joints.GetCount()); }
    Joint& GetJointAt(uint8_t index) { return m_joints[index]; }
    const Joint& GetJointAt(uint8_t index) const { return m_joints[index]; }
    // The identity for an index that names no joint, so that a subset's unbound slots keep their place in its list.
    const Matrix44& GetSkinningMatrix(uint8_t index) const;
    // Around the joints' translations.
    const Box& GetBoundingBox() const { return m_box; }

    void SetJointAbsoluteTranslationOverrideAt(uint8_t index, const Vector3& translation, float factor);
    void SetJointAbsoluteRotationOverrideAt(uint8_t index, const Quaternion& rotation, float factor);

    // From now on the clone's joints follow those of the same name here. A link that would close a cycle is ignored.
    void AddCloneModifier(GFXSkinningData* clone);

    bool SetUpdateMode(UpdateMode mode)
    {
        m_updateMode = mode;
        return true;
    }
    void Update();

private:
    using JointSet = std::bitset<GFXSkeleton::kMaxJointCount>;

    void CreateJoints();
    void MatchSkeleton();
    void ComputeJoint(uint8_t index, JointSet& computed);
    void UpdateBoundingBox();
    void UpdateClone(GFXSkinningData& clone) const;
    bool Drives(const GFXSkinningData& other) const;

    Ref<GFXSkeleton> m_skeleton;
    Array<Joint> m_joints;
    Array<Ref<GFXSkinningData>> m_clones;
    Box m_box;
    UpdateMode m_updateMode = UpdateMode::None;
};

} // namespace Corvane::EngineCore
