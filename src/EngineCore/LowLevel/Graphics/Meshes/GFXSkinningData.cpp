#include "EngineCore/LowLevel/Graphics/Meshes/GFXSkinningData.h"

namespace Corvane::EngineCore {
namespace {

constexpr float kLeastOverrideFactor = 1e-6f;
constexpr Matrix44 kIdentity;

} // namespace

void GFXSkinningData::SetSkeleton(GFXSkeleton* skeleton)
{
    if (skeleton == m_skeleton)
        return;
    m_skeleton = skeleton;
    m_joints.RemoveAll(true);
    m_box = {};
    ResetToBindPose();
}

void GFXSkinningData::ResetToBindPose()
{
    if (!m_skeleton)
        return;
    CreateJoints();
    SetUpdateMode(UpdateMode::Write);
    Update();
}

void GFXSkinningData::CreateJoints()
{
    m_joints.RemoveAll();
    if (!m_joints.Resize(m_skeleton->GetJointCount()))
        return;
    for (uint8_t index = 0; index < GetJointCount(); ++index) {
        const GFXSkeleton::Joint& rest = m_skeleton->GetJointAt(index);
        Joint& joint = m_joints[index];
        joint.parentIndex = m_skeleton->FindJoint(rest.parentKey);
        joint.pose.localTranslation = rest.translation;
        joint.pose.localRotation = rest.rotation;
        joint.pose.localScale = rest.scale;
    }
}

// A skeleton that was reloaded may have come back with another number of joints.
void GFXSkinningData::MatchSkeleton()
{
    if (m_skeleton && m_skeleton->GetJointCount() != GetJointCount())
        CreateJoints();
}

const Matrix44& GFXSkinningData::GetSkinningMatrix(uint8_t index) const
{
    return index < GetJointCount() ? m_joints[index].skinningMatrix : kIdentity;
}

void GFXSkinningData::SetJointAbsoluteTranslationOverrideAt(uint8_t index, const Vector3& translation, float factor)
{
    if (index >= GetJointCount())
        return;
    m_joints[index].pose.translationOverride = translation;
    m_joints[index].pose.translationOverrideFactor = factor;
}

void GFXSkinningData::SetJointAbsoluteRotationOverrideAt(uint8_t index, const Quaternion& rotation, float factor)
{
    if (index >= GetJointCount())
        return;
    m_joints[index].pose.rotationOverride = rotation;
    m_joints[index].pose.rotationOverrideFactor = factor;
}

void GFXSkinningData::AddCloneModifier(GFXSkinningData* clone)
{
    if (clone && !clone->Drives(*this))
        m_clones.AddIfNotPresent(clone);
}

bool GFXSkinningData::Drives(const GFXSkinningData& other) const
{
    return this == &other ||
           std::ranges::any_of(m_clones, [&](const Ref<GFXSkinningData>& clone) { return clone->Drives(other); });
}

void GFXSkinningData::Update()
{
    if (std::exchange(m_updateMode, UpdateMode::None) == UpdateMode::Read)
        return;
    MatchSkeleton();

    JointSet computed;
    for (uint8_t index = 0; index < GetJointCount(); ++index)
        ComputeJoint(index, computed);
    UpdateBoundingBox();

    if (m_joints.IsEmpty())
        return;
    for (const Ref<GFXSkinningData>& clone : m_clones)
        UpdateClone(*clone);
}

// Joints lie in the order of their keys, so a parent may come after its child and is computed on demand.
void GFXSkinningData::ComputeJoint(uint8_t index, JointSet& computed)
{
    if (computed[index])
        return;
    computed[index] = true;

    const GFXSkeleton::Joint& rest = m_skeleton->GetJointAt(index);
    Joint& joint = m_joints[index];
    const Pose& pose = joint.pose;
    joint.translation = pose.localTranslation;
    joint.rotation = rest.orientation * pose.localRotation;
    joint.scale = pose.localScale * pose.customScale;

    if (joint.parentIndex != GFXSkeleton::kNoJoint) {
        ComputeJoint(joint.parentIndex, computed);
        const Joint& parent = m_joints[joint.parentIndex];
        joint.rotation = parent.rotation * joint.rotation;
        joint.translation =
            parent.rotation.Reversed().TransformVector(joint.translation * parent.scale) + parent.translation;
        if (!joint.customTranslation.IsZero())
            joint.translation += joint.rotation.Reversed().TransformVector(joint.customTranslation);
    }

    if (pose.translationOverrideFactor > kLeastOverrideFactor)
        joint.translation = Math::Lerp(joint.translation, pose.translationOverride, pose.translationOverrideFactor);
    if (pose.rotationOverrideFactor > kLeastOverrideFactor)
        joint.rotation = Quaternion::FromSlerp(joint.rotation, pose.rotationOverride, pose.rotationOverrideFactor);

    joint.skinningMatrix.Set(joint.translation, joint.rotation * rest.modelRotation.Reversed(), joint.scale);
    joint.skinningMatrix.Translate(-rest.modelTranslation);
}

void GFXSkinningData::UpdateBoundingBox()
{
    m_box = m_joints.IsEmpty() ? Box{} : Box{m_joints[0].translation, m_joints[0].translation};
    for (const Joint& joint : m_joints)
        m_box.Extend(joint.translation);
}

void GFXSkinningData::UpdateClone(GFXSkinningData& clone) const
{
    if (!clone.m_skeleton)
        return;
    clone.MatchSkeleton();
    const bool sameSkeleton = clone.m_skeleton == m_skeleton;

    for (uint8_t index = 0; index < GetJointCount(); ++index) {
        const uint8_t twin = sameSkeleton ? index : clone.m_skeleton->FindJoint(m_skeleton->GetJointKeyAt(index));
        if (twin >= clone.GetJointCount())
            continue;
        const Joint& from = m_joints[index];
        Joint& to = clone.m_joints[twin];
        to.pose = from.pose;
        if (sameSkeleton) {
            to.translation = from.translation;
            to.rotation = from.rotation;
            to.scale = from.scale;
            to.skinningMatrix = from.skinningMatrix;
        }
    }

    // On the same skeleton the results were copied, and the clone's box and its own clones are left alone.
    if (!sameSkeleton) {
        clone.SetUpdateMode(UpdateMode::Write);
        clone.Update();
    }
}

} // namespace Corvane::EngineCore
