// What the `scene` package does with a scene's terrain. A scene without one gives the rows' neutral results.
#pragma once

#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Scripting/Packages/Scene/PickingFunctions.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<Terrain> : PartTarget<Terrain, Scene> {
    static Terrain* Of(Scene& scene) { return scene.GetTerrain(); }
};

namespace ScriptScene {

inline TerrainHit GetFirstHitTerrainChunk(const Scene& scene, ScriptRay ray)
{
    const std::optional<SceneDynamicsManager::Hit> hit =
        scene.GetDynamicsManager().GetFirstHitTerrainChunk(ray.segment);
    if (!hit || hit->distance > ray.length)
        return {};
    return {hit->chunk, hit->distance, hit->surfaceID};
}

inline std::optional<float> GetTerrainHeight(const Terrain& terrain, float x, float z)
{
    float height;
    return terrain.GetHeightAt(x, z, height) ? std::optional(height) : std::nullopt;
}

inline Vector3 GetTerrainNormal(const Terrain& terrain, float x, float z)
{
    Vector3 normal = Vector3::UnitY();
    terrain.GetNormalAt(x, z, normal);
    return normal;
}

// Modes are taken by their low 8 bits.
inline void SetTerrainTextureFilteringMode(Terrain& terrain, uint32_t mode)
{
    terrain.SetTextureFilteringMode(uint8_t(mode));
}

inline void SetTerrainVegetationLayerMaxVisibleInstances(Terrain& terrain, uint32_t layer, uint32_t count)
{
    if (layer < terrain.GetVegetationLayerCount())
        terrain.GetVegetationLayerAt(layer).maxVisibleInstances = count;
}

inline void SetTerrainVegetationLayerVisible(Terrain& terrain, uint32_t layer, bool visible)
{
    if (layer < terrain.GetVegetationLayerCount())
        terrain.SetVegetationLayerEnabledAt(layer, visible);
}

inline void SetTerrainVegetationLayerTextureFilteringMode(Terrain& terrain, uint32_t layer, uint32_t mode)
{
    terrain.SetVegetationLayerTextureFilteringModeAt(layer, uint8_t(mode));
}

} // namespace ScriptScene
} // namespace Corvane::EngineCore
