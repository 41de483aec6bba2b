#include "EngineCore/HighLevel/HUD/HUDInterpolation.h"

#include "EngineCore/HighLevel/HUD/HUDAction.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"

#include <cmath>

namespace Corvane::EngineCore {

float EvaluateHUDEasing(uint8_t interpolator, float x)
{
    using enum HUDInterpolator;
    switch (HUDInterpolator(interpolator)) {
    case Linear: return x;
    case Power2: return x * x;
    case Power3: return x * x * x;
    case Power4: {
        const float square = x * x;
        return square * square;
    }
    case Root2: return std::sqrt(x);
    case Root3: return std::pow(x, 0.33333334f);
    case Root4: return std::pow(x, 0.25f);
    case Spring1:
    case Spring2:
    case Spring3:
    case Spring4:
    case Spring5:
    case Spring6: {
        const float k = 10.0f * float(interpolator - uint8_t(Spring1) + 1);
        const float wave = (std::cos(k * x) + std::sin(k * x)) * std::pow(10.0f, -5.0f * x);
        return 1.0f - std::clamp(wave, -1.0f, 1.0f);
    }
    }
    return 0.0f;
}

float GetHUDInterpolationFactor(uint8_t interpolator, float previous, float next, float duration)
{
    const float inverse = Math::InvIfNotNull(duration);
    const float from = EvaluateHUDEasing(interpolator, previous * inverse);
    const float to = EvaluateHUDEasing(interpolator, next * inverse);
    return (to - from) * Math::InvIfNotNull(1.0f - from);
}

float HUDAction::Interpolate(uint8_t interpolator, float previous, float next, float duration)
{
    return GetHUDInterpolationFactor(interpolator, previous, next, duration);
}

} // namespace Corvane::EngineCore
