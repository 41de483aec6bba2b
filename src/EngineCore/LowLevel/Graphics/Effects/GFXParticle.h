// One particle: in world space, or in its object's space when its system says so.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

struct GFXParticle {
    static constexpr uint32_t kFullTurn = 65535;

    float age = 0.0f; // in the units of `lifeTime`
    Vector3 position;
    float size = 0.0f; // half the quad's extent
    GFXColor color;
    Vector3 velocity;
    uint8_t lifeTime = 0;
    int8_t gravity = 0;
    uint8_t sizeRandom = 0;   // its share of the full size
    int8_t rotationSpeed = 0; // -127 to 127
    uint16_t angle = 0;
};

} // namespace Corvane::EngineCore
