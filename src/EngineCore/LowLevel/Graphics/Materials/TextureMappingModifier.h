// Where a map's texture coordinates come from and how they move with time. A material keeps one for its base map
// and one for its effect map; the graphics device evaluates them for every draw. A new one changes nothing.
#pragma once

#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Math/WaveFunction.h"

namespace Corvane::EngineCore {

struct TextureMappingModifier {
    enum class Mode : uint8_t {
        MeshCoordinates,
        SphereMap,
        WorldPlanarXY,
        WorldPlanarYZ,
        WorldPlanarXZ,
        ScreenProjection,
        ObjectPlanarXY,
        ObjectPlanarYZ,
        ObjectPlanarXZ,
    };

    enum class Animation : uint8_t { OffsetU = 0x1, OffsetV = 0x2, ScaleU = 0x4, ScaleV = 0x8 };

    Mode mode = Mode::MeshCoordinates;
    Flags<Animation> animations; // the waves that are in use
    WaveFunction scaleU{.base = 1.0f};
    WaveFunction scaleV{.base = 1.0f};
    WaveFunction offsetU;
    WaveFunction offsetV;
    WaveFunction reserved; // only loaded and saved

    float GetScaleU(float time) const { return animations.Has(Animation::ScaleU) ? scaleU.Evaluate(time) : 1.0f; }
    float GetScaleV(float time) const { return animations.Has(Animation::ScaleV) ? scaleV.Evaluate(time) : 1.0f; }
    float GetOffsetU(float time) const { return animations.Has(Animation::OffsetU) ? offsetU.Evaluate(time) : 0.0f; }
    float GetOffsetV(float time) const { return animations.Has(Animation::OffsetV) ? offsetV.Evaluate(time) : 0.0f; }
};

} // namespace Corvane::EngineCore
