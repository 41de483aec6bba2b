// Terrains written by the authoring tool and read by the engine, for tests that run a kernel.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "authoring/TerrainWriter.h"
#include "support/ByteBuilder.h"
#include "support/KernelFixture.h"
#include "support/TestData.h"

namespace Corvane::Testing {

using namespace EngineCore;

// A plane that rises along x and more gently along z.
inline float TiltedPlane(float x, float z)
{
    return 0.1f * x + 0.05f * z + 2.0f;
}

inline Authoring::TerrainWriter TiltedGrid(uint32_t columns = 4, uint32_t rows = 4)
{
    return {.columns = columns, .rows = rows, .ground = TiltedPlane};
}

inline bool LoadTerrain(Terrain& terrain, const Bytes& bytes)
{
    File file;
    return file.OpenBytes(bytes) && terrain.Load(file) && !file.HasOverrun();
}

// What Save writes, or nothing when it fails.
inline std::optional<Bytes> SaveTerrain(Terrain& terrain)
{
    File file;
    if (!file.OpenForSave("unused"))
        return std::nullopt;
    const bool saved = terrain.Save(file);
    const Buffer& buffer = file.GetBuffer();
    Bytes bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    file.Discard();
    return saved ? std::optional(bytes) : std::nullopt;
}

} // namespace Corvane::Testing
