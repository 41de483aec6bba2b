// The joint hierarchy of a skinned mesh and its bind pose. A resource, shared by meshes; what moves is each instance's
// GFXSkinningData. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class GFXSkeleton final : public Resource {
public:
    static constexpr Type kType = Type::Skeleton;
    // Joint indices are bytes, and the last value is taken.
    static constexpr uint8_t kNoJoint = 255;
    static constexpr uint32_t kMaxJointCount = 255;
    static constexpr uint32_t kNoParentKey = UINT32_MAX;

    struct Joint {
        // At rest, relative to the parent. Animation replaces the rotation and never the orientation.
        Vector3 translation;
        Quaternion rotation;
        Quaternion orientation;
        Vector3 scale = Vector3::One();

        // The bind pose.
        Vector3 modelTranslation;
        Quaternion modelRotation;
        Vector3 modelScale = Vector3::One();

        uint32_t parentKey = kNoParentKey; // any key that names no joint makes this one a root
        String name;                       // older files have none
    };

    static Ref<Resource> Create();
    GFXSkeleton();

    // A joint's key is the CRC-32 of its name, and its index is its place in the order of the keys.
    uint8_t GetJointCount() const { return uint8_t(m_joints.GetCount()); }
    const Joint& GetJointAt(uint8_t index) const { return m_joints.GetAt(index); }
    uint32_t GetJointKeyAt(uint8_t index) const { return m_joints.GetKeyAt(index); }
    bool GetJointIndex(uint32_t key, uint8_t& index) const;
    bool GetJointIndex(std::string_view name, uint8_t& index) const;
    // kNoJoint when there is none.
    uint8_t FindJoint(uint32_t key) const;

    // A failed load leaves the joints as they were.
    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override { return Load(); }
    [[nodiscard]] bool Save() override;

private:
    IntegerHashTable<Joint> m_joints;
    uint32_t m_fileFlags = 0; // only loaded and saved
};

} // namespace Corvane::EngineCore
