#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshSubset.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Meshes/MeshFileVersions.h"

namespace Corvane::EngineCore {
namespace {

enum FileFlag : uint32_t {
    kIndexed = 0x01,
    kLevels = 0x02,
    kJoints = 0x04,
    kTangents = 0x10,
    kAllTrianglesHaveArea = 0x20,
    kCullingTree = 0x40, // the tree is never stored, so neither is this
    kKnownFlags = kIndexed | kLevels | kJoints | kTangents | kAllTrianglesHaveArea | kCullingTree,
};

// A threshold and the shortest index record.
constexpr uint32_t kLeastLevelSize = 9;

void WarnOfBadIndex()
{
    Log::Warning(LogCategory::LoadSave, "Mesh subset has an index beyond its vertices");
}

} // namespace

bool GFXMeshSubset::Load(File& file, uint8_t version)
{
    GFXMeshSubset loaded;
    if (!loaded.ReadRecord(file, version))
        return false;
    *this = std::move(loaded);
    return true;
}

bool GFXMeshSubset::ReadRecord(File& file, uint8_t version)
{
    const auto flags = file.Read<uint32_t>();
    m_unknownFileFlags = flags & ~kKnownFlags;
    m_allTrianglesHaveArea = flags & kAllTrianglesHaveArea;
    // An unknown type must stay unknown, and not wrap around to one that is drawn.
    m_primitiveType = PrimitiveType(std::min<uint32_t>(file.Read<uint32_t>(), UINT8_MAX));

    if (!ReadBuffers(file, version, flags))
        return false;
    if (version == MeshFile::kVersionWithSubsetNames)
        file.Read<String>();
    if (flags & kLevels && !ReadLevels(file))
        return false;
    if (flags & kJoints && version >= MeshFile::kVersionJointNames && !ReadJoints(file, version))
        return false;
    if (version >= MeshFile::kVersionBoxes)
        file >> m_box.min >> m_box.max;
    return !file.HasOverrun();
}

bool GFXMeshSubset::ReadBuffers(File& file, uint8_t version, uint32_t flags)
{
    m_vertices = GFXVertexBuffer::CreateFromFile(file);
    if (!m_vertices)
        return false;

    if (flags & kIndexed) {
        m_indices = GFXIndexBuffer::CreateFromFile(file);
        if (!m_indices)
            return false;
        if (!HasValidIndices()) {
            WarnOfBadIndex();
            return false;
        }
    }

    if (flags & kTangents && version >= MeshFile::kVersionTangents) {
        m_tangents = GFXVertexBuffer::CreateFromFile(file);
        if (!m_tangents)
            return false;
        if (m_tangents->GetVertexCount() != GetVertexCount() || !m_tangents->Has(VertexComponent::Tangent))
            RemoveTangentVB();
    }
    return true;
}

bool GFXMeshSubset::ReadLevels(File& file)
{
    const uint32_t count = file.ReadCount(kLeastLevelSize);
    if (!m_levels.Reserve(count))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const auto threshold = file.Read<float>();
        Ref<GFXIndexBuffer> indices = GFXIndexBuffer::CreateFromFile(file);
        if (!indices)
            return false;
        if (!indices->FitsVertexCount(GetVertexCount()))
            WarnOfBadIndex();
        else if (!indices->IsEmpty())
            m_levels.Add({std::move(indices), threshold});
    }
    return true;
}

bool GFXMeshSubset::ReadJoints(File& file, uint8_t version)
{
    const uint32_t count = file.ReadCount(sizeof(uint32_t));
    if (!m_joints.Reserve(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        AddJoint(version >= MeshFile::kVersionJointKeys ? file.Read<uint32_t>()
                                                        : Crc32::Compute(file.Read<String>().View()));
    return true;
}

uint32_t GFXMeshSubset::GetFileFlags() const
{
    const auto flagIf = [](bool condition, FileFlag flag) { return condition ? flag : 0u; };
    return m_unknownFileFlags | flagIf(GetIB(), kIndexed) | flagIf(!m_levels.IsEmpty(), kLevels) |
           flagIf(HasJoints(), kJoints) | flagIf(GetTangentVB(), kTangents) |
           flagIf(m_allTrianglesHaveArea, kAllTrianglesHaveArea);
}

bool GFXMeshSubset::Save(File& file)
{
    // Such a record could not be loaded again.
    if (!HasValidIndices()) {
        WarnOfBadIndex();
        return false;
    }
    UpdateTriangleValidity();
    file << GetFileFlags() << StoredAs<uint32_t>(m_primitiveType);

    if (!m_vertices)
        GFXVertexBuffer::SaveEmptyRecord(file);
    else if (!m_vertices->Save(file))
        return false;
    if ((m_indices && !m_indices->Save(file)) || (m_tangents && !m_tangents->Save(file)))
        return false;

    if (!m_levels.IsEmpty())
        file << m_levels.GetCount();
    for (const GFXLODInfo& level : m_levels) {
        file << level.threshold;
        if (!level.indexBuffer->Save(file))
            return false;
    }

    if (HasJoints())
        file << m_joints.GetCount();
    for (const GFXJointInfo& joint : m_joints)
        file << joint.key;

    file << m_box.min << m_box.max;
    return true;
}

} // namespace Corvane::EngineCore
