// The heights and normals of one terrain chunk: size x size elements. Element (i, j) is number i + size * j, with i
// along the terrain's z axis and j along its x axis; (0, 0) lies at the chunk's minimum x and z corner. Owned by its
// chunk. The queries are const and keep no cache, so other threads may ask while nothing changes the map.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

class File;

class TerrainGeometryMap {
public:
    // Bits of the flags byte.
    static constexpr uint8_t kHeightsAsBytes = 0x1;
    static constexpr uint8_t kHeightsAsWords = 0x2;
    static constexpr uint8_t kOnlyBorderNormals = 0x8;

    struct Element {
        float height = 0;
        int8_t normal[3] = {}; // the unit normal times 127
    };

    uint8_t GetSize() const { return m_size; }
    uint8_t GetSpacing() const { return m_spacing; }
    uint8_t GetFlags() const { return m_flags; }
    void SetFlag(uint8_t flag, bool on) { m_flags = on ? m_flags | flag : m_flags & ~flag; }
    std::span<const Element> GetElements() const { return m_elements; }

    // Gives the map size x size flat elements with upward normals. False when memory runs out.
    bool Create(uint8_t size, uint8_t spacing);

    // No range check: callers pass indices below the size. (0, 0, 0) for an empty map.
    Vector3 GetNormal(uint32_t i, uint32_t j) const;
    float GetHeight(uint32_t i, uint32_t j) const { return m_size ? m_elements[i + m_size * j].height : 0; }
    // Both do nothing on an empty map.
    void SetNormal(uint32_t i, uint32_t j, const Vector3& normal);
    void SetHeight(uint32_t i, uint32_t j, float height);

    // u along i and v along j, each in [0, 1] across the map. An empty map gives 0 and (0, 1, 0).
    float GetInterpolatedHeight(float u, float v) const;
    Vector3 GetInterpolatedNormal(float u, float v) const;

    void ComputeNormals(bool interiorOnly);

    // Saving rounds the heights to two decimals in memory.
    bool Save(File& file);
    // A record whose element count is not size x size is read and leaves the map empty.
    bool Load(File& file);

private:
    struct Bilinear;

    bool IsInterior(uint32_t number) const;
    Bilinear GetWeights(float u, float v) const;

    uint8_t m_size = 0;
    uint8_t m_spacing = 1;
    uint8_t m_flags = 0;
    uint8_t m_reserved = 0;
    Array<Element, MemoryTag::Terrain> m_elements;
    Array<Vector2, MemoryTag::Terrain> m_unused; // never filled
};

} // namespace Corvane::EngineCore
