#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshSubset.h"

#include "EngineCore/LowLevel/Graphics/Meshes/GFXSkeleton.h"

namespace Corvane::EngineCore {

bool GFXMeshSubset::CreateSequentialIB()
{
    if (m_indices)
        return true;
    const uint32_t count = GetVertexCount();
    if (count > 0)
        m_indices = GFXIndexBuffer::Create(GFXIndexBuffer::k32Bit, BufferUsage::Static, count);
    if (!m_indices)
        return false;
    if (const BufferLock lock{*m_indices, LockMode::Write}) {
        for (uint32_t i = 0; i < count; ++i)
            m_indices->SetIndex(i, i);
    }
    return true;
}

// The levels are taken in the file's order, which is expected to run from fine to coarse.
void GFXMeshSubset::RemoveAllLODs()
{
    m_levels.RemoveAll(true);
}

bool GFXMeshSubset::AddJoint(uint32_t key)
{
    return m_joints.Add({key, GFXSkeleton::kNoJoint}) != kNoIndex;
}

void GFXMeshSubset::RemoveAllJoints()
{
    m_joints.RemoveAll(true);
}

void GFXMeshSubset::BindSkeleton(const GFXSkeleton& skeleton)
{
    for (GFXJointInfo& joint : m_joints)
        joint.jointIndex = skeleton.FindJoint(joint.key);
}

bool GFXMeshSubset::BuildCullingTree(uint8_t maxDepth)
{
    if (!m_cullingTree)
        m_cullingTree = MakeOwned<GFXCullingTree>();
    if (m_cullingTree && m_cullingTree->Build(m_vertices, m_indices, maxDepth))
        return true;
    DestroyCullingTree();
    return false;
}

bool GFXMeshSubset::UpdateBoundingBox()
{
    if (HasPositions()) {
        m_box = kInvertedBox;
        for (uint32_t i = 0; i < GetVertexCount(); ++i)
            m_box.Extend(m_vertices->GetPosition(i));
    }
    return true;
}

void GFXMeshSubset::UpdateTriangleValidity()
{
    constexpr float kLeastArea = 1e-6f;
    m_allTrianglesHaveArea = HasValidIndices();
    if (!HasPositions())
        return;
    for (uint32_t triangle = 0; m_allTrianglesHaveArea && triangle < GetCornerCount() / 3; ++triangle) {
        const auto [a, b, c] = GetTriangle(triangle);
        const Vector3 origin = m_vertices->GetPosition(a);
        const Vector3 normal = (m_vertices->GetPosition(b) - origin).CrossProduct(m_vertices->GetPosition(c) - origin);
        m_allTrianglesHaveArea = 0.5f * normal.Length() >= kLeastArea;
    }
}

uint32_t GFXMeshSubset::GetBufferMemorySize() const
{
    const auto sizeOf = [](const GFXBuffer* buffer) { return buffer ? buffer->GetByteSize() : 0; };
    uint32_t size = sizeOf(GetIB()) + sizeOf(GetVB()) + sizeOf(GetTangentVB());
    for (const GFXLODInfo& level : m_levels)
        size += level.indexBuffer->GetByteSize();
    return size;
}

} // namespace Corvane::EngineCore
