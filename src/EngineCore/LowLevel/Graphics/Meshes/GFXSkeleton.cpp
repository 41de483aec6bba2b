#include "EngineCore/LowLevel/Graphics/Meshes/GFXSkeleton.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {
namespace {

using Joint = GFXSkeleton::Joint;
using JointTable = IntegerHashTable<Joint>;

constexpr uint8_t kVersionKeys = 2;  // in place of names
constexpr uint8_t kVersionNames = 3; // beside the keys
constexpr uint8_t kVersion = kVersionNames;

void TransferRestPose(File& file, auto& joint)
{
    file.Transfer(joint.translation, joint.rotation, joint.orientation, joint.scale);
}

uint32_t ReadKey(File& file, uint8_t version)
{
    return version >= kVersionKeys ? file.Read<uint32_t>() : Crc32::Compute(file.Read<String>().View());
}

// Of two joints with the same key the first stays.
void ReadJoint(File& file, uint8_t version, JointTable& joints)
{
    const FileSection section(file);
    if (!section)
        return file.SetOverrun();

    Joint joint;
    const uint32_t key = ReadKey(file, version);
    TransferRestPose(file, joint);
    joint.scale = Vector3::One();
    joint.parentKey = ReadKey(file, version);
    if (version >= kVersionNames)
        file >> joint.name;
    joints.Add(key, std::move(joint));
}

Quaternion GetRestRotation(const Joint& joint)
{
    return (joint.orientation * joint.rotation).Normalize();
}

// False when the parents form a cycle.
bool ComputeBindPose(JointTable& joints)
{
    for (Joint& joint : joints.GetValues()) {
        joint.modelTranslation = joint.translation;
        joint.modelRotation = GetRestRotation(joint);
        joint.modelScale = joint.scale;

        uint32_t ancestorCount = 0;
        for (const Joint* parent = joints.Get(joint.parentKey); parent; parent = joints.Get(parent->parentKey)) {
            if (++ancestorCount == joints.GetCount())
                return false;
            const Quaternion rotation = GetRestRotation(*parent);
            joint.modelRotation = (rotation * joint.modelRotation).Normalize();
            joint.modelTranslation = rotation.Reversed().TransformVector(joint.modelTranslation) + parent->translation;
        }
    }
    return true;
}

} // namespace

Ref<Resource> GFXSkeleton::Create()
{
    Ref<GFXSkeleton> skeleton = MakeRef<GFXSkeleton>();
    if (!skeleton)
        Log::Error(LogCategory::None, "Not enougth memory to allocate skeleton");
    return skeleton;
}

GFXSkeleton::GFXSkeleton() : Resource(kType)
{
    SetSavable(true);
}

uint8_t GFXSkeleton::FindJoint(uint32_t key) const
{
    const uint32_t index = m_joints.SearchIndex(key);
    return index == kNoIndex ? kNoJoint : uint8_t(index);
}

bool GFXSkeleton::GetJointIndex(uint32_t key, uint8_t& index) const
{
    const uint8_t found = FindJoint(key);
    if (found != kNoJoint)
        index = found;
    return found != kNoJoint;
}

bool GFXSkeleton::GetJointIndex(std::string_view name, uint8_t& index) const
{
    return GetJointIndex(Crc32::Compute(name), index);
}

bool GFXSkeleton::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    const auto flags = file.Read<uint32_t>();
    const auto count = file.Read<uint32_t>();
    if (count > kMaxJointCount) {
        Log::WarningF(LogCategory::LoadSave, "Skeleton '%s' has more than %u joints", GetName().CStr(), kMaxJointCount);
        return false;
    }

    JointTable joints;
    if (!joints.Reserve(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        ReadJoint(file, version, joints);
    if (!file.HasOverrun() && !ComputeBindPose(joints)) {
        Log::WarningF(LogCategory::LoadSave, "Skeleton '%s' has a joint that is its own ancestor", GetName().CStr());
        return false;
    }
    if (!FinishLoad(file))
        return false;

    m_joints = std::move(joints);
    m_fileFlags = flags;
    return true;
}

bool GFXSkeleton::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;

    file << m_fileFlags << m_joints.GetCount();
    for (uint8_t index = 0; index < GetJointCount(); ++index) {
        const FileSection section(file);
        const Joint& joint = GetJointAt(index);
        file << GetJointKeyAt(index);
        TransferRestPose(file, joint);
        file << joint.parentKey << joint.name;
    }
    return FinishSave(file);
}

} // namespace Corvane::EngineCore
