#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshSubset.h"

#include "EngineCore/LowLevel/Graphics/Meshes/CoincidentPoints.h"

#include <numeric>

namespace Corvane::EngineCore {
namespace {

constexpr uint32_t kUnused = kNoIndex;

// For each vertex, the one that stands for it and all its equals: the last of them, though never the very last vertex
// unless it is alone. This choice fixes the order of the vertices that remain.
bool FindRepresentatives(const GFXVertexBuffer& vertices, const Vector3& corner, Array<uint32_t>& representatives)
{
    const uint32_t count = vertices.GetVertexCount();
    if (!representatives.Resize(count))
        return false;
    std::iota(representatives.begin(), representatives.end(), 0);
    if (!vertices.Has(VertexComponent::Position) || !VertexLayout::Of(vertices.GetFormat()).weldable)
        return true;

    CoincidentPoints points(corner, GFXVertexBuffer::kPositionTolerance);
    if (!points.Build(count, [&](uint32_t i) { return vertices.GetPosition(i); }))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const std::span<const uint32_t> candidates = points.Find(vertices.GetPosition(i));
        const auto equal = std::find_if(candidates.rbegin(), candidates.rend(), [&](uint32_t other) {
            return other + 1 < count && vertices.Compare(i, other);
        });
        if (equal != candidates.rend())
            representatives[i] = *equal;
    }
    return true;
}

// Moves the used vertices to the front, in their order, and enters each one's new number. Gives their count.
uint32_t PackVertices(GFXVertexBuffer& vertices, Array<uint32_t>& newNumbers)
{
    const BufferLock lock(vertices, LockMode::ReadWrite);
    uint32_t kept = 0;
    for (uint32_t i = 0; i < newNumbers.GetCount(); ++i) {
        if (newNumbers[i] == kUnused)
            continue;
        vertices.Copy(kept, i);
        newNumbers[i] = kept++;
    }
    return kept;
}

} // namespace

void GFXMeshSubset::OnVerticesRenumbered()
{
    RemoveAllLODs();
    RemoveTangentVB();
    if (m_cullingTree)
        BuildCullingTree(m_cullingTree->GetMaxDepth());
}

void GFXMeshSubset::ExpandToNonIndexed()
{
    if (!IsTriangleList() || !m_indices || m_indices->IsEmpty() || !HasValidIndices())
        return;
    Ref<GFXVertexBuffer> expanded =
        GFXVertexBuffer::Create(m_vertices->GetFormat(), m_vertices->GetUsage(), GetCornerCount());
    if (!expanded)
        return;
    {
        const BufferLock lock(*expanded, LockMode::Write);
        if (!lock)
            return;
        for (uint32_t corner = 0; corner < GetCornerCount(); ++corner)
            std::memcpy(expanded->GetVertex(corner), m_vertices->GetVertex(GetCornerVertex(corner)),
                        expanded->GetStride());
    }
    m_vertices = std::move(expanded);
    m_indices = nullptr;
    OnVerticesRenumbered();
}

bool GFXMeshSubset::OptimizeIndices()
{
    if (!m_indices)
        return false;
    const uint32_t cornerCount = GetCornerCount();
    if (cornerCount < 3)
        return true;
    if (!HasValidIndices() || m_vertices->IsEmpty())
        return false;
    UpdateBoundingBox();

    const uint32_t oldCount = GetVertexCount();
    Array<uint32_t> representatives;
    Array<uint32_t> newNumbers;
    if (!FindRepresentatives(*m_vertices, m_box.min, representatives) || !newNumbers.Resize(oldCount))
        return false;

    std::ranges::fill(newNumbers, kUnused);
    for (uint32_t corner = 0; corner < cornerCount; ++corner)
        newNumbers[representatives[GetCornerVertex(corner)]] = 0;
    const uint32_t newCount = PackVertices(*m_vertices, newNumbers);

    if (const BufferLock lock{*m_indices, LockMode::ReadWrite}) {
        for (uint32_t corner = 0; corner < cornerCount; ++corner)
            m_indices->SetIndex(corner, newNumbers[representatives[m_indices->GetIndex(corner)]]);
    }
    m_vertices->Resize(newCount);
    m_indices->ConvertTo16Bit();
    if (newCount != oldCount)
        OnVerticesRenumbered();
    return true;
}

} // namespace Corvane::EngineCore
