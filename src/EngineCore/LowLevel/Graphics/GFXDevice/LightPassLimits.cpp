#include "EngineCore/LowLevel/Graphics/GFXDevice/LightPassLimits.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <algorithm>

namespace Corvane::EngineCore {

uint32_t LightPassLimits::CountPasses(uint32_t directionalLights, uint32_t pointLights) const
{
    if (directionalLights <= directional && pointLights <= point)
        return 1;
    return std::max((directionalLights + directional - 1) / directional, (pointLights + point - 1) / point);
}

bool LightPassLimits::Lower()
{
    if (total == 1)
        return false;

    --total;
    if (point > 1)
        Log::WarningF(LogCategory::Rendering, "Falling back to max %d point light(s) per pass", --point);
    else if (directional > 1)
        Log::WarningF(LogCategory::Rendering, "Falling back to max %d directional light(s) per pass", --directional);
    else
        Log::WarningF(LogCategory::Rendering, "Falling back to max %d light(s) per pass", total);
    return true;
}

} // namespace Corvane::EngineCore
