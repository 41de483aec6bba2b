// Heights and normals over the chunk grid.
#include "EngineCore/HighLevel/Terrain/Terrain.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"

#include <cmath>

namespace Corvane::EngineCore {

namespace {

uint32_t ToCell(float value, uint32_t count)
{
    return std::min(Saturate<uint32_t>(value), count - 1);
}

} // namespace

TerrainChunkTree::Place TerrainChunkTree::Locate(float x, float z) const
{
    if (m_chunksX == 0 || m_chunksZ == 0 || m_chunkSize == 0)
        return {};
    const uint32_t col = ToCell((x - m_box.min.x) / std::abs(m_box.max.x - m_box.min.x) * float(m_chunksX), m_chunksX);
    const uint32_t row = ToCell((z - m_box.min.z) / std::abs(m_box.max.z - m_box.min.z) * float(m_chunksZ), m_chunksZ);
    const uint64_t chunk = col + uint64_t(m_chunksX) * row;
    if (chunk >= m_terrain.GetChunkCount())
        return {};
    const float s = float(m_chunkSize);
    return {&m_terrain.GetChunkAt(uint32_t(chunk)).geometry, (z - m_box.min.z - float(row) * s) / s,
            (x - m_box.min.x - float(col) * s) / s};
}

float TerrainChunkTree::GetHeightAt(float x, float z, bool interpolated) const
{
    const Place place = Locate(x, z);
    if (!place.map || place.map->GetSize() == 0)
        return 0;
    if (interpolated)
        return place.map->GetInterpolatedHeight(place.u, place.v);
    const uint32_t n = place.map->GetSize();
    return place.map->GetHeight(ToCell(place.u * float(n - 1), n), ToCell(place.v * float(n - 1), n));
}

Vector3 TerrainChunkTree::GetNormalAt(float x, float z, bool interpolated) const
{
    const Place place = Locate(x, z);
    if (!place.map || place.map->GetSize() == 0)
        return interpolated ? Vector3::UnitY() : Vector3();
    if (interpolated)
        return place.map->GetInterpolatedNormal(place.u, place.v);
    const uint32_t n = place.map->GetSize();
    return place.map->GetNormal(ToCell(place.u * float(n - 1), n), ToCell(place.v * float(n - 1), n));
}

} // namespace Corvane::EngineCore
