// The chunk grid: its bounds and size, the neighbours of a chunk, and the stitching of shared borders before a save.
#include "EngineCore/HighLevel/Terrain/Terrain.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace Corvane::EngineCore {

namespace {

// Chunks whose edges lie closer than this count as one column or row.
constexpr float kGridTolerance = 0.5f;

} // namespace

void Terrain::UpdateBoundsAndGridSize()
{
    if (m_chunks.IsEmpty()) {
        m_boundingBox = {};
        m_gridWidth = m_gridHeight = 0;
        return;
    }
    Box& box = m_boundingBox;
    box = m_chunks[0].box;
    m_gridWidth = m_gridHeight = 1;
    for (uint32_t i = 1; i < m_chunks.GetCount(); ++i) {
        const Box& chunk = m_chunks[i].box;
        const Box before = box;
        // A chunk that reaches out of the box on x or z starts another column or row.
        for (auto [axis, count] : {std::pair{0, &m_gridWidth}, std::pair{2, &m_gridHeight}}) {
            if (chunk.max[axis] > before.max[axis] + kGridTolerance) {
                box.max[axis] = chunk.max[axis];
                ++*count;
            }
            if (chunk.min[axis] < before.min[axis] - kGridTolerance) {
                box.min[axis] = chunk.min[axis];
                ++*count;
            }
        }
        box.max.y = std::max(before.max.y, chunk.max.y);
        box.min.y = std::min(before.min.y, chunk.min.y);
    }
}

bool Terrain::BuildChunkTree()
{
    UpdateBoundsAndGridSize();
    return m_chunkTree.Build();
}

bool Terrain::GetNextChunkInRow(uint32_t chunk, uint32_t& next) const
{
    if (m_gridWidth == 0 || uint64_t(chunk) + 1 >= m_chunks.GetCount() || (chunk + 1) % m_gridWidth == 0)
        return false;
    next = chunk + 1;
    return true;
}

bool Terrain::GetPreviousChunkInRow(uint32_t chunk, uint32_t& previous) const
{
    if (m_gridWidth == 0 || chunk == 0 || chunk % m_gridWidth == 0)
        return false;
    previous = chunk - 1;
    return true;
}

bool Terrain::GetChunkInNextRow(uint32_t chunk, uint32_t& next) const
{
    if (m_gridWidth == 0 || uint64_t(chunk) + m_gridWidth >= m_chunks.GetCount())
        return false;
    next = chunk + m_gridWidth;
    return true;
}

bool Terrain::GetChunkInPreviousRow(uint32_t chunk, uint32_t& previous) const
{
    if (m_gridWidth == 0 || chunk < m_gridWidth)
        return false;
    previous = chunk - m_gridWidth;
    return true;
}

void Terrain::StitchChunkBorders(uint32_t chunk)
{
    TerrainGeometryMap& map = m_chunks[chunk].geometry;
    const uint32_t s = map.GetSize();
    const auto stitch = [&](uint32_t a, uint32_t b, uint32_t neighbour, uint32_t na, uint32_t nb) {
        TerrainGeometryMap& other = m_chunks[neighbour].geometry;
        // Maps of another side, an empty one among them, do not line up.
        if (other.GetSize() != s)
            return;
        const Vector3 normal = (other.GetNormal(na, nb) + map.GetNormal(a, b)).Normalized();
        const float height = (map.GetHeight(a, b) + other.GetHeight(na, nb)) * 0.5f;
        for (auto [target, i, j] : {std::tuple{&map, a, b}, std::tuple{&other, na, nb}}) {
            target->SetNormal(i, j, normal);
            target->SetHeight(i, j, height);
        }
    };
    uint32_t m;
    for (uint32_t a = 0; a < s; ++a) {
        for (uint32_t b = 0; b < s; ++b) {
            if (b == s - 1 && GetNextChunkInRow(chunk, m))
                stitch(a, s - 1, m, a, 0);
            if (b == 0 && GetPreviousChunkInRow(chunk, m))
                stitch(a, 0, m, a, s - 1);
            if (a == s - 1 && GetChunkInNextRow(chunk, m))
                stitch(s - 1, b, m, 0, b);
            if (a == 0 && GetChunkInPreviousRow(chunk, m))
                stitch(0, b, m, s - 1, b);
        }
    }
}

void Terrain::StitchAllChunkBorders()
{
    for (uint32_t chunk = 0; chunk < m_chunks.GetCount(); ++chunk)
        StitchChunkBorders(chunk);
}

} // namespace Corvane::EngineCore
