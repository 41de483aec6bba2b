#include "EngineCore/HighLevel/Terrain/TerrainMaskMap.h"

#include "EngineCore/LowLevel/Core/Files/File.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kFullValue = 255;
constexpr uint32_t kStoredChunkKeySize = sizeof(uint16_t);

} // namespace

bool WriteCount16(File& file, uint32_t count)
{
    file << uint16_t(count);
    return count <= 0xFFFF;
}

bool TerrainMaskMap::SetSize(uint8_t size)
{
    if (size == m_size)
        return true;
    m_values.RemoveAll(true);
    m_size = 0;
    const uint32_t count = uint32_t(size) * size;
    if (count != 0 && m_values.AddEmpty(count) == kNoIndex)
        return false;
    m_size = size;
    return true;
}

void TerrainMaskMap::Save(File& file)
{
    if (m_size != 0 && std::ranges::all_of(m_values, [](uint8_t value) { return value == kFullValue; })) {
        m_values.RemoveAll(true);
        m_size = 0;
    }
    file << m_size;
    file.WriteBuffer(m_values.GetData(), 1, m_values.GetCount());
}

void TerrainMaskMap::Load(File& file)
{
    const auto size = file.Read<uint8_t>();
    const uint32_t count = uint32_t(size) * size;
    if (!file.CheckCount(count, 1))
        return;
    if (SetSize(size))
        file.ReadBuffer(m_values.GetData(), 1, m_values.GetCount());
    else
        file.Skip(count);
}

void TerrainChunkMasks::Load(File& file, bool withMasks)
{
    const uint32_t count = file.ReadCount<uint16_t>(kStoredChunkKeySize + (withMasks ? 1 : 0));
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        const auto chunk = file.Read<uint16_t>();
        TerrainMaskMap* mask = nullptr;
        if (!masks.Contains(chunk) && chunks.Add(chunk) != kNoIndex) {
            if (masks.AddEmpty(chunk))
                mask = masks.Get(chunk);
            else
                chunks.RemoveLast();
        }
        TerrainMaskMap scratch;
        if (withMasks)
            (mask ? *mask : scratch).Load(file);
    }
}

bool TerrainChunkMasks::Save(File& file)
{
    bool fits = WriteCount16(file, chunks.GetCount());
    for (const uint32_t chunk : chunks) {
        fits &= WriteCount16(file, chunk);
        TerrainMaskMap empty;
        TerrainMaskMap* mask = masks.Get(chunk);
        (mask ? *mask : empty).Save(file);
    }
    return fits;
}

} // namespace Corvane::EngineCore
