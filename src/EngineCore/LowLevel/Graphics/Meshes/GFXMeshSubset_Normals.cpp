#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshSubset.h"

#include "EngineCore/LowLevel/Graphics/Meshes/CoincidentPoints.h"

#include <limits>

namespace Corvane::EngineCore {
namespace {

constexpr float kSmoothingTolerance = 1e-5f;
constexpr float kAnyAngle = -std::numeric_limits<float>::infinity();

// The directions in which the two texture coordinates grow.
struct TangentFrame {
    Vector3 tangent;
    Vector3 bitangent;
};

TangentFrame GetTangentFrame(const GFXVertexBuffer& vertices, const std::array<uint32_t, 3>& triangle)
{
    const auto [a, b, c] = triangle;
    const Vector3 edge1 = vertices.GetPosition(b) - vertices.GetPosition(a);
    const Vector3 edge2 = vertices.GetPosition(c) - vertices.GetPosition(a);
    const Vector2 step1 = vertices.GetTexCoord(b, 0) - vertices.GetTexCoord(a, 0);
    const Vector2 step2 = vertices.GetTexCoord(c, 0) - vertices.GetTexCoord(a, 0);
    const float scale = Math::InvIfNotNull(step1.x * step2.y - step2.x * step1.y);
    return {(edge1 * step2.y - edge2 * step1.y) * scale, (edge2 * step1.x - edge1 * step2.x) * scale};
}

Vector4 Orthogonalize(const TangentFrame& frame, const Vector3& normal)
{
    const bool mirrored = normal.CrossProduct(frame.tangent).DotProduct(frame.bitangent) < 0.0f;
    return {(frame.tangent - normal * normal.DotProduct(frame.tangent)).Normalized(), mirrored ? -1.0f : 1.0f};
}

} // namespace

// The edges are normalised first, so that tiny triangles still get a normal.
Vector3 GFXMeshSubset::GetFaceNormal(uint32_t triangle) const
{
    const auto [a, b, c] = GetTriangle(triangle);
    const Vector3 edge1 = (m_vertices->GetPosition(b) - m_vertices->GetPosition(a)).Normalized();
    const Vector3 edge2 = (m_vertices->GetPosition(c) - m_vertices->GetPosition(b)).Normalized();
    return edge1.CrossProduct(edge2).Normalized();
}

void GFXMeshSubset::WriteFaceNormals()
{
    const BufferLock lock(*m_vertices, LockMode::ReadWrite);
    for (uint32_t triangle = 0; triangle < GetCornerCount() / 3; ++triangle) {
        const Vector3 normal = GetFaceNormal(triangle);
        for (const uint32_t vertex : GetTriangle(triangle))
            m_vertices->SetNormal(vertex, normal);
    }
}

bool GFXMeshSubset::ComputeFaceNormals()
{
    if (!IsTriangleList() || GetVertexCount() == 0)
        return IsTriangleList();
    if (!HasUsableTriangles())
        return false;
    if (!m_indices) {
        WriteFaceNormals();
        return true;
    }

    // The tree is set aside: while they are unshared, the vertices may be too many for it.
    const Owned<GFXCullingTree> oldTree = std::move(m_cullingTree);
    ExpandToNonIndexed();
    WriteFaceNormals();
    CreateSequentialIB();
    OptimizeIndices();
    if (oldTree)
        BuildCullingTree(oldTree->GetMaxDepth());
    return true;
}

void GFXMeshSubset::AverageNormals(float tolerance, float leastCosine)
{
    const uint32_t count = GetVertexCount();
    if (count == 0 || !HasComponent(VertexComponent::Normal))
        return;
    UpdateBoundingBox();

    Array<Vector3> normals;
    CoincidentPoints points(m_box.min, tolerance);
    if (!normals.Reserve(count) || !points.Build(count, [&](uint32_t i) { return m_vertices->GetPosition(i); }))
        return;
    for (uint32_t i = 0; i < count; ++i)
        normals.Add(m_vertices->GetNormal(i));

    const BufferLock lock(*m_vertices, LockMode::ReadWrite);
    for (uint32_t i = 0; i < count; ++i) {
        Vector3 sum;
        for (const uint32_t other : points.Find(m_vertices->GetPosition(i))) {
            // Rounding can put a normal outside a very small angle around itself.
            if (other == i || normals[other].DotProduct(normals[i]) >= leastCosine)
                sum += normals[other];
        }
        m_vertices->SetNormal(i, sum.Normalized());
    }
}

bool GFXMeshSubset::SmoothNormals(float angle)
{
    if (angle > 0.0f)
        AverageNormals(kSmoothingTolerance, std::cos(angle));
    return true;
}

void GFXMeshSubset::WeldNormals()
{
    AverageNormals(GFXVertexBuffer::kPositionTolerance, kAnyAngle);
}

bool GFXMeshSubset::ComputeSmoothNormals()
{
    if (!IsTriangleList() || GetVertexCount() == 0)
        return IsTriangleList();
    if (!HasUsableTriangles())
        return false;
    UpdateBoundingBox();

    const uint32_t triangleCount = GetCornerCount() / 3;
    const auto cornerPosition = [&](uint32_t corner) { return m_vertices->GetPosition(GetCornerVertex(corner)); };
    CoincidentPoints corners(m_box.min, GFXVertexBuffer::kPositionTolerance);
    Array<Vector3> faceNormals;
    Array<bool> done;
    if (!corners.Build(3 * triangleCount, cornerPosition) || !faceNormals.Reserve(triangleCount) ||
        !done.Resize(GetVertexCount()))
        return false;
    for (uint32_t triangle = 0; triangle < triangleCount; ++triangle)
        faceNormals.Add(GetFaceNormal(triangle));

    // Going by corners leaves the normal of a vertex that no triangle uses as it is.
    const BufferLock lock(*m_vertices, LockMode::ReadWrite);
    for (uint32_t corner = 0; corner < 3 * triangleCount; ++corner) {
        const uint32_t vertex = GetCornerVertex(corner);
        if (std::exchange(done[vertex], true))
            continue;
        Vector3 sum;
        for (const uint32_t other : corners.Find(m_vertices->GetPosition(vertex)))
            sum += faceNormals[other / 3];
        m_vertices->SetNormal(vertex, sum.Normalized());
    }
    return true;
}

bool GFXMeshSubset::ComputeTangents()
{
    const uint32_t count = GetVertexCount();
    if (!IsTriangleList() || count == 0)
        return IsTriangleList();
    if (!HasComponent(VertexComponent::TexCoord0) || !HasUsableTriangles())
        return false;

    Array<TangentFrame, MemoryTag::Meshes> sums;
    Ref<GFXVertexBuffer> tangents = GFXVertexBuffer::Create(GFXVertexFormat::Tangent, BufferUsage::Static, count);
    if (!tangents || !sums.Resize(count))
        return false;

    for (uint32_t index = 0; index < GetCornerCount() / 3; ++index) {
        const std::array<uint32_t, 3> triangle = GetTriangle(index);
        const TangentFrame frame = GetTangentFrame(*m_vertices, triangle);
        for (const uint32_t vertex : triangle) {
            sums[vertex].tangent += frame.tangent;
            sums[vertex].bitangent += frame.bitangent;
        }
    }

    m_tangents = std::move(tangents);
    const BufferLock lock(*m_tangents, LockMode::Write);
    for (uint32_t i = 0; i < count; ++i)
        m_tangents->SetTangent(i, Orthogonalize(sums[i], m_vertices->GetNormal(i)));
    return true;
}

} // namespace Corvane::EngineCore
