// How many lights one pass may take. The limits only ever fall, when a driver cannot build a program for them.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

struct LightPassLimits {
    uint32_t directional = 3;
    uint32_t point = 3;
    uint32_t total = 6;

    // The total does not enter the count, so at its lowest some lights stay undrawn.
    uint32_t CountPasses(uint32_t directionalLights, uint32_t pointLights) const;

    // One step down, with a warning. False when every limit is 1 already.
    bool Lower();
};

} // namespace Corvane::EngineCore
