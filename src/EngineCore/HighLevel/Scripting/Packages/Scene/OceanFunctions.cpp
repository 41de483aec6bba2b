#include "EngineCore/HighLevel/Scripting/Packages/Scene/OceanFunctions.h"

#include "EngineCore/HighLevel/Scripting/Packages/Scene/EnvironmentFunctions.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore::ScriptScene {

void DestroyOcean(Scene& scene)
{
    scene.DestroyOcean(/*keepFoamMap=*/false);
}

void SetOceanFoamMap(Scene& scene, std::string_view name)
{
    scene.SetOceanFoamMap(LoadTexture(name));
}

float GetOceanHeight(const SceneOcean& ocean, float x, float z)
{
    return ocean.Exists() ? ocean.GetHeight(x, z) : 0.0f;
}

Vector3 GetOceanNormal(const SceneOcean& ocean, float x, float z)
{
    return ocean.Exists() ? ocean.GetNormal(x, z) : Vector3::UnitY();
}

float GetOceanSurfaceColorMaxDistance(const SceneOcean& ocean)
{
    return ocean.Exists() ? ocean.GetSettings().surfaceColorMaxDistance : 0.0f;
}

void SetOceanSurfaceColorMaxDistance(SceneOcean& ocean, float distance)
{
    if (ocean.Exists())
        ocean.GetSettings().surfaceColorMaxDistance = distance;
}

GFXColor GetOceanSurfaceColor(const SceneOcean& ocean)
{
    return ocean.GetReflectorObject() ? ocean.GetSurfaceColor() : GFXColor();
}

void SetOceanSurfaceColor(SceneOcean& ocean, GFXColor color)
{
    if (!ocean.GetReflectorObject())
        return;
    color.SetA(ocean.GetSurfaceColor().GetA());
    ocean.SetSurfaceColor(color);
}

float GetOceanSurfaceColorFactor(const SceneOcean& ocean)
{
    return GetOceanSurfaceColor(ocean).GetA() * kPerByte;
}

void SetOceanSurfaceColorFactor(SceneOcean& ocean, float factor)
{
    if (!ocean.GetReflectorObject())
        return;
    GFXColor color = ocean.GetSurfaceColor();
    color.SetAF(factor);
    ocean.SetSurfaceColor(color);
}

} // namespace Corvane::EngineCore::ScriptScene
