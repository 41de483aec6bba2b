#include "EngineCore/HighLevel/Scripting/Packages/Scene/EnvironmentFunctions.h"

#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore::ScriptScene {

Ref<GFXTexture> LoadTexture(std::string_view name)
{
    if (name.empty())
        return nullptr;
    return Resource::GetFactory().GetResource<GFXTexture>(AIScriptAPIBuildFullResourceName(name));
}

void SetBackgroundColor(Background& background, GFXColor color)
{
    color.SetA(background.color.GetA());
    background.color = color;
}

void SetBackgroundOpacity(Background& background, float opacity)
{
    background.color.SetAF(opacity);
}

float GetBackgroundOpacity(const Background& background)
{
    return background.color.GetA() * kPerByte;
}

void SetBackgroundTexture(Scene& scene, std::string_view name)
{
    const Ref<GFXTexture> texture = LoadTexture(name);
    if (texture || name.empty())
        scene.SetBackgroundTexture(texture);
}

void SetSkyBoxFaceMap(Scene& scene, uint8_t face, std::string_view name)
{
    if (face < kSkyBoxFaceCount)
        scene.SetSkyBoxFaceMap(SkyBoxFace(face), LoadTexture(name));
}

void SetBackgroundTextureAddressingMode(Scene& scene, uint8_t modeU, uint8_t modeV)
{
    scene.SetBackgroundTextureAddressingModeU(modeU);
    scene.SetBackgroundTextureAddressingModeV(modeV);
}

void SetColorLevels(Scene& scene, float red, float green, float blue, float factor)
{
    scene.SetColorLevelsRed(red);
    scene.SetColorLevelsGreen(green);
    scene.SetColorLevelsBlue(blue);
    scene.SetColorLevelsFactor(factor);
}

void SetColorSaturation(Scene& scene, float red, float green, float blue, float factor)
{
    scene.SetColorSaturationRed(red);
    scene.SetColorSaturationGreen(green);
    scene.SetColorSaturationBlue(blue);
    scene.SetColorSaturationFactor(factor);
}

void SetMonochromeFilter(Scene& scene, float red, float green, float blue, float factor)
{
    scene.SetMonochromeFilterRed(red);
    scene.SetMonochromeFilterGreen(green);
    scene.SetMonochromeFilterBlue(blue);
    scene.SetMonochromeFilterFactor(factor);
}

} // namespace Corvane::EngineCore::ScriptScene
