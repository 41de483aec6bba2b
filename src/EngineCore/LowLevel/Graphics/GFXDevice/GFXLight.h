// A light as the renderer hands it to the device, in world space.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

struct GFXLight {
    enum class Kind : uint32_t { Point = 1, Directional = 2 };

    Kind kind = Kind::Point;
    Vector3 vector;         // the position of a point light, or the way that a directional one shines
    float inverseRange = 0; // 0 reaches everywhere
    GFXColor color;
};

} // namespace Corvane::EngineCore
