// What the `scene` package does with a scene's ocean. Most settings may be made before there is one.
#pragma once

#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<SceneOcean> : PartTarget<SceneOcean, Scene> {
    static SceneOcean* Of(Scene& scene) { return &scene.GetOcean(); }
};

template <>
struct ScriptTarget<SceneOcean::Settings> : PartTarget<SceneOcean::Settings, SceneOcean> {
    static SceneOcean::Settings* Of(SceneOcean& ocean) { return &ocean.GetSettings(); }
};

namespace ScriptScene {

using OceanSettings = SceneOcean::Settings;

void DestroyOcean(Scene& scene);
// A texture that cannot be loaded removes the map.
void SetOceanFoamMap(Scene& scene, std::string_view name);

// These need an ocean that has been created.
float GetOceanHeight(const SceneOcean& ocean, float x, float z);
Vector3 GetOceanNormal(const SceneOcean& ocean, float x, float z);
float GetOceanSurfaceColorMaxDistance(const SceneOcean& ocean);
void SetOceanSurfaceColorMaxDistance(SceneOcean& ocean, float distance);

// These need its reflector. The colour and the factor leave each other alone.
GFXColor GetOceanSurfaceColor(const SceneOcean& ocean);
void SetOceanSurfaceColor(SceneOcean& ocean, GFXColor color);
float GetOceanSurfaceColorFactor(const SceneOcean& ocean);
void SetOceanSurfaceColorFactor(SceneOcean& ocean, float factor);

} // namespace ScriptScene
} // namespace Corvane::EngineCore
