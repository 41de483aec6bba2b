// What the `scene` package does with a scene's background, sky, fog, colour filters and quality limits.
#pragma once

#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<SceneEnvironment> : PartTarget<SceneEnvironment, Scene> {
    static SceneEnvironment* Of(Scene& scene) { return &scene.GetEnvironment(); }
};

template <auto Field>
struct EnvironmentTarget : PartTarget<FieldValue<Field>, SceneEnvironment> {
    static FieldValue<Field>* Of(SceneEnvironment& environment) { return &(environment.*Field); }
};

// clang-format off
template <> struct ScriptTarget<SceneEnvironment::Background> : EnvironmentTarget<&SceneEnvironment::background> {};
template <> struct ScriptTarget<SceneEnvironment::Bloom> : EnvironmentTarget<&SceneEnvironment::bloom> {};
template <> struct ScriptTarget<SceneEnvironment::Fog> : EnvironmentTarget<&SceneEnvironment::fog> {};
template <> struct ScriptTarget<SceneEnvironment::Quality> : EnvironmentTarget<&SceneEnvironment::quality> {};
// clang-format on

// The factor comes last.
template <>
struct ScriptType<SceneEnvironment::ColorFilter> {
    static void Push(ScriptCall& call, const SceneEnvironment::ColorFilter& filter)
    {
        PushResult(call, std::tuple(filter.red, filter.green, filter.blue, filter.factor));
    }
};

namespace ScriptScene {

using Background = SceneEnvironment::Background;
using Bloom = SceneEnvironment::Bloom;
using Fog = SceneEnvironment::Fog;
using Quality = SceneEnvironment::Quality;
using Ramp = SceneEnvironment::ScreenSizeRamp;

// A byte of a colour, or of the factor beside it, comes out as a number from 0 to 1 with this factor.
inline constexpr float kPerByte = 0.003921569f;

// The name is relative to the running model's folder. Null for an empty one, and for a texture that cannot be loaded.
Ref<GFXTexture> LoadTexture(std::string_view name);

// The colour and the opacity leave each other alone.
void SetBackgroundColor(Background& background, GFXColor color);
void SetBackgroundOpacity(Background& background, float opacity);
float GetBackgroundOpacity(const Background& background);
// A texture that cannot be loaded leaves the background as it was, but clears a face of the sky box.
void SetBackgroundTexture(Scene& scene, std::string_view name);
void SetSkyBoxFaceMap(Scene& scene, uint8_t face, std::string_view name);
void SetBackgroundTextureAddressingMode(Scene& scene, uint8_t modeU, uint8_t modeV);

void SetColorLevels(Scene& scene, float red, float green, float blue, float factor);
void SetColorSaturation(Scene& scene, float red, float green, float blue, float factor);
void SetMonochromeFilter(Scene& scene, float red, float green, float blue, float factor);

template <Ramp Quality::*Effect, float Ramp::*Size>
float GetScreenSize(const Quality& quality)
{
    return quality.*Effect.*Size;
}

template <Ramp Quality::*Effect, float Ramp::*Size>
void SetScreenSize(Quality& quality, float size)
{
    quality.*Effect.*Size = size;
}

} // namespace ScriptScene
} // namespace Corvane::EngineCore
