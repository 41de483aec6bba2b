// The byte masks that layers and geometry modifiers keep for each terrain chunk they cover, and the list of those
// chunks. Owned by their layer or modifier; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"

namespace Corvane::EngineCore {

class File;

// A square of n x n values, row by row. A mask of size 0 stands for one whose every value is 255.
class TerrainMaskMap {
public:
    uint8_t GetSize() const { return m_size; }
    std::span<const uint8_t> GetValues() const { return m_values; }
    uint8_t GetValue(uint32_t row, uint32_t column) const { return m_values[row * m_size + column]; }
    void SetValue(uint32_t row, uint32_t column, uint8_t value) { m_values[row * m_size + column] = value; }

    // n x n zeros, unless the size is already n. False, leaving the mask empty, when memory runs out.
    bool SetSize(uint8_t size);

    // Saving first empties a mask that holds nothing but 255.
    void Save(File& file);
    void Load(File& file);

private:
    uint8_t m_size = 0;
    Array<uint8_t, MemoryTag::Terrain> m_values;
};

using TerrainMaskTable = IntegerHashTable<TerrainMaskMap, MemoryTag::Terrain>;

// The chunks that a layer or a modifier covers, in record order and without repeats, each with its mask.
struct TerrainChunkMasks {
    Array<uint32_t, MemoryTag::Terrain> chunks;
    TerrainMaskTable masks;

    // A u16 count, then each u16 chunk index, followed by its mask when the record has masks. A repeated index is read
    // and left out.
    void Load(File& file, bool withMasks);
    // False when the count or an index does not fit in 16 bits; everything is written all the same.
    bool Save(File& file);
    void Clear()
    {
        chunks.RemoveAll(true);
        masks.RemoveAll(true);
    }
};

// Counts of the terrain section are 16 bits wide. False when the value does not fit, after writing its low bits.
bool WriteCount16(File& file, uint32_t count);

} // namespace Corvane::EngineCore
