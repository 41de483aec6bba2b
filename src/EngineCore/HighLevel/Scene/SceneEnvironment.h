// How a scene looks, apart from its objects: fog, ambient light, background, sky, post effects and quality limits.
// The scene holds it by value. Scripts write it and the renderer reads it, both on the main thread.
#pragma once

#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

#include <array>

namespace Corvane::EngineCore {

class File;
class GFXTexture;
struct ResourceSearch;

// Scripts pass these values.
enum class SkyBoxFace : uint8_t { Front, Right, Back, Left, Top, Bottom };
inline constexpr size_t kSkyBoxFaceCount = 6;

struct SceneEnvironment {
    struct Fog {
        enum class Option : uint8_t { Distance = 0x1, Height = 0x2 };

        float density = 0.0f;
        GFXColor color{0x7F7F7FFF};
        Flags<Option> options = Option::Distance;
        float height = 0.0f;
    };

    struct Bloom {
        float intensity = 0.0f;
        float threshold = 0.7f;
        float level = 1.0f;
        float coloring = 0.5f;
        float motionBlurFactor = 0.25f;
    };

    // The factor is the effect's strength; 0 turns it off.
    struct ColorFilter {
        float factor;
        float red;
        float green;
        float blue;
    };

    struct Background {
        GFXColor color{0x303030FF}; // its alpha is the background's opacity
        Vector2 uvOffset = {0.0f, 0.0f};
        Vector2 uvScale = {1.0f, 1.0f};
        // As scripts number them. Not saved.
        uint8_t addressingModeU = 1;
        uint8_t addressingModeV = 1;
        uint8_t filteringMode = 1;
    };

    // An effect is off below the minimum size on screen, and at full strength above the fade size.
    struct ScreenSizeRamp {
        float minScreenSize;
        float fadeScreenSize;

        float GetFactor(float screenSize) const;
    };

    struct Quality {
        float perPixelLightingMinScreenSize = 0.03f;
        ScreenSizeRamp specularLighting = {0.02f, 0.05f};
        ScreenSizeRamp normalMapping = {0.03f, 0.05f};
        float shadowCasterMinScreenSize = 0.05f;
        float dynamicShadowsFadeDistance = 900.0f;
        float dynamicShadowsMaxDistance = 1000.0f;
        std::array<float, 3> reserved = {0.2f, 0.05f, 0.025f}; // only loaded and saved
    };

    // The parameters of an effect that no back end draws; only loaded and saved.
    using ReservedEffect = std::array<float, 5>;

    static constexpr uint8_t kShadowOptionNormalAware = 1;

    SceneEnvironment();
    SceneEnvironment(const SceneEnvironment&) = delete;
    SceneEnvironment& operator=(const SceneEnvironment&) = delete;
    ~SceneEnvironment();

    // The state that a file is read into. It is not that of a new scene: some colours differ, and the contrast, the
    // background's mapping and the reserved effects are kept.
    void Reset();

    // Both load or save, as the file was opened. In a scene file, the ocean's section lies between the two.
    void TransferSections(File& file, uint8_t version);
    void TransferShadowSection(File& file, uint8_t version);

    bool SearchReferencedResources(ResourceSearch& search) const;

    Fog fog;
    GFXColor ambientColor{0x808080FF};
    GFXColor shadowAmbientColor{0x7F7F7FFF};
    uint8_t shadowOption = 0;

    Background background;
    Ref<GFXTexture> backgroundTexture;
    GFXColor skyBoxColor = kDefaultSkyBoxColor;
    Ref<GFXTexture> skyBoxFaces[kSkyBoxFaceCount];

    Bloom bloom;
    ColorFilter colorLevels = kDefaultColorLevels;
    ColorFilter colorSaturation = kDefaultColorSaturation;
    ColorFilter monochrome = kDefaultMonochrome;
    float colorContrast = 0.0f;
    ReservedEffect reservedEffects[2] = {{0.0f, 0.0f, 0.0f, 0.0f, 0.3f}, {0.0f, 0.0f, 0.0f, 0.0f, 0.1f}};

    Quality quality;

private:
    static constexpr GFXColor kDefaultSkyBoxColor{0x7F7F7FFF};
    static constexpr ColorFilter kDefaultColorLevels = {0.0f, 1.0f, 1.0f, 1.0f};
    static constexpr ColorFilter kDefaultColorSaturation = {0.0f, 0.0f, 0.0f, 0.0f};
    static constexpr ColorFilter kDefaultMonochrome = {0.0f, 1.0f, 1.0f, 1.0f};
};

} // namespace Corvane::EngineCore
