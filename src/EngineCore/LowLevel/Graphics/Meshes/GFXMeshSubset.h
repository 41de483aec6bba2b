// One drawable part of a mesh: its buffers, levels of detail and joints. Owned by the mesh; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/PrimitiveType.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXCullingTree.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXIndexBuffer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"

namespace Corvane::EngineCore {

class GFXSkeleton;

class GFXMeshSubset {
public:
    struct GFXLODInfo {
        Ref<GFXIndexBuffer> indexBuffer;
        float threshold = 0.0f; // the level is for factors below this
    };

    // The vertices' joint indices number these slots, not the joints of the skeleton.
    struct GFXJointInfo {
        uint32_t key = 0;
        uint8_t jointIndex = 0; // in the mesh's skeleton, or GFXSkeleton::kNoJoint
    };

    // Where bounds start: the first point that extends it replaces both corners.
    static constexpr Box kInvertedBox{Vector3::One() * 9999999.0f, Vector3::One() * -9999999.0f};

    PrimitiveType GetPrimitiveType() const { return m_primitiveType; }
    void SetPrimitiveType(PrimitiveType type) { m_primitiveType = type; }

    // Any of the three may be null.
    GFXVertexBuffer* GetVB() const { return m_vertices.Get(); }
    GFXIndexBuffer* GetIB() const { return m_indices.Get(); }
    GFXVertexBuffer* GetTangentVB() const { return m_tangents.Get(); }
    void SetVB(Ref<GFXVertexBuffer> vertices) { m_vertices = std::move(vertices); }
    void SetIB(Ref<GFXIndexBuffer> indices) { m_indices = std::move(indices); }
    void RemoveTangentVB() { m_tangents = nullptr; }
    // Numbers the vertices in order, with 32 bits, unless there are indices already.
    bool CreateSequentialIB();

    uint32_t GetVertexCount() const { return m_vertices ? m_vertices->GetVertexCount() : 0; }
    bool HasPositions() const { return GetVertexCount() > 0 && HasComponent(VertexComponent::Position); }
    // Corners are the vertices in the order of drawing, with or without an index buffer.
    uint32_t GetCornerCount() const { return m_indices ? m_indices->GetIndexCount() : GetVertexCount(); }
    uint32_t GetCornerVertex(uint32_t corner) const { return m_indices ? m_indices->GetIndex(corner) : corner; }
    std::array<uint32_t, 3> GetTriangle(uint32_t triangle) const
    {
        return {GetCornerVertex(3 * triangle), GetCornerVertex(3 * triangle + 1), GetCornerVertex(3 * triangle + 2)};
    }
    // Always true after a load, but scripts can write any index.
    bool HasValidIndices() const { return !m_indices || m_indices->FitsVertexCount(GetVertexCount()); }

    // The factor is 1 for full detail and falls with the size on the screen.
    GFXIndexBuffer* GetLODIB(float factor) const
    {
        GFXIndexBuffer* chosen = m_indices;
        for (const GFXLODInfo& level : m_levels) {
            if (!(level.threshold > factor))
                break;
            chosen = level.indexBuffer;
        }
        return chosen;
    }
    std::span<const GFXLODInfo> GetLODs() const { return m_levels; }
    void RemoveAllLODs();

    bool HasJoints() const { return !m_joints.IsEmpty(); }
    std::span<const GFXJointInfo> GetJoints() const { return m_joints; }
    bool AddJoint(uint32_t key);
    void RemoveAllJoints();
    void BindSkeleton(const GFXSkeleton& skeleton);

    const GFXCullingTree* GetCullingTree() const { return m_cullingTree.get(); }
    bool BuildCullingTree(uint8_t maxDepth);
    void DestroyCullingTree() { m_cullingTree = nullptr; }

    const Box& GetBoundingBox() const { return m_box; }
    bool UpdateBoundingBox();

    // As of the last save. Collision meshes need not be filtered when this holds.
    bool AllTrianglesHaveArea() const { return m_allTrianglesHaveArea; }
    void UpdateTriangleValidity();

    // Flat shading: vertices are split wherever the faces that meet there differ. Triangle lists only.
    bool ComputeFaceNormals();
    // Averages the normals at each position, as far as they lie within the angle of each other.
    bool SmoothNormals(float angle);
    // Averages the normals at each position, whatever their angles.
    void WeldNormals();
    // Gives each vertex the average of the faces that meet at its position. Triangle lists only.
    bool ComputeSmoothNormals();
    // From the normals and the first texture coordinates. Triangle lists only.
    bool ComputeTangents();

    // Both renumber the vertices, which costs the levels of detail and the tangents.
    // One vertex for each corner of a triangle list, and no index buffer.
    void ExpandToNonIndexed();
    // Welds equal vertices, drops unused ones and narrows the indices. The triangles keep their order.
    bool OptimizeIndices();

    uint32_t GetBufferMemorySize() const;

    // A failed load leaves the subset as it was.
    [[nodiscard]] bool Load(File& file, uint8_t version);
    [[nodiscard]] bool Save(File& file);

private:
    bool HasComponent(VertexComponent component) const { return m_vertices && m_vertices->Has(component); }
    bool IsTriangleList() const { return m_primitiveType == PrimitiveType::TriangleList; }
    bool HasUsableTriangles() const { return HasComponent(VertexComponent::Normal) && HasValidIndices(); }
    Vector3 GetFaceNormal(uint32_t triangle) const;
    void WriteFaceNormals();
    void AverageNormals(float tolerance, float leastCosine);
    void OnVerticesRenumbered();

    bool ReadRecord(File& file, uint8_t version);
    bool ReadBuffers(File& file, uint8_t version, uint32_t flags);
    bool ReadLevels(File& file);
    bool ReadJoints(File& file, uint8_t version);
    uint32_t GetFileFlags() const;

    Ref<GFXVertexBuffer> m_vertices;
    Ref<GFXIndexBuffer> m_indices;
    Ref<GFXVertexBuffer> m_tangents;
    Array<GFXLODInfo> m_levels;
    Array<GFXJointInfo> m_joints;
    Owned<GFXCullingTree> m_cullingTree;
    Box m_box;
    uint32_t m_unknownFileFlags = 0; // written back as they were read
    PrimitiveType m_primitiveType = PrimitiveType::TriangleList;
    bool m_allTrianglesHaveArea = false;
};

} // namespace Corvane::EngineCore
