// One square of a terrain's grid: its box, the scene object that carries its mesh and its place, its heights and
// normals, the names of its three ground textures, and the vegetation placed on it by layer. Owned by its terrain's
// chunk array, which moves it as the array grows. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Terrain/TerrainGeometryMap.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <array>

namespace Corvane::EngineCore {

class Object;

class TerrainChunk {
public:
    // Run-time marks, cleared when the record is read.
    static constexpr uint32_t kRuntimeFlags = 0x2 | 0x4 | 0x8 | 0x10;

    // One placed vegetation instance.
    struct EntityAnchor {
        Vector3 position;                    // from the chunk object's translation
        std::array<int8_t, 9> orientation{}; // the rows of its x, y and z axes, times 127
        GFXColor color = {};                 // its alpha is the size factor, 0 to 255 for 0 to 1
        float sortKey = 0;                   // squared distance to the camera at the last ordering; never stored
    };

    struct VegetationInfos {
        Vector3 lastSortPosition;
        Array<EntityAnchor, MemoryTag::Terrain> anchors;
    };

    // Only records that a material layer covers the chunk.
    struct MaterialInfos {
        uint8_t unused = 0;
    };

    TerrainChunk();
    ~TerrainChunk();
    TerrainChunk(TerrainChunk&&) noexcept;
    TerrainChunk& operator=(TerrainChunk&&) noexcept;

    uint32_t flags = 0;
    Box box;
    Ref<Object> object;
    TerrainGeometryMap geometry;
    String colorMapName;
    String normalMapName;
    String lightMapName;
    IntegerHashTable<VegetationInfos, MemoryTag::Terrain> vegetation; // by vegetation layer
    IntegerHashTable<MaterialInfos, MemoryTag::Terrain> materials;    // by material layer

    void SetRuntimeFlag(uint32_t flag, bool on) { flags = on ? flags | flag : flags & ~flag; }
    bool HasRuntimeFlag(uint32_t flag) const { return (flags & flag) != 0; }

    bool Save(File& file);
    bool Load(File& file, uint8_t version);

    // Orders the anchors of the k-th vegetation entry from far to near, unless the camera has moved too little.
    void SortEntityAnchors(const Vector3& camera, uint32_t entry);
};

} // namespace Corvane::EngineCore
