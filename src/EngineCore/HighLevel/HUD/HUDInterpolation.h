// The easing curves of the interpolating action commands, and one step of such a command. Each step starts from the
// property's value at that moment, so a property that something else moves meanwhile is carried on from there.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDActionTypes.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"

#include <algorithm>

namespace Corvane::EngineCore {

// E(x) for x from 0 to 1, in 32-bit floats; 0 everywhere for an unknown interpolator.
float EvaluateHUDEasing(uint8_t interpolator, float x);
// The share of the distance left at `previous` that the curve covers up to `next`; times and duration in seconds.
float GetHUDInterpolationFactor(uint8_t interpolator, float previous, float next, float duration);

// Moving one value by a factor. An 8-bit value is truncated and held within 0..255, so that a spring that overshoots
// does not wrap around.
inline float StepHUDValue(float current, float target, float factor)
{
    return current + factor * (target - current);
}
inline Vector2 StepHUDValue(Vector2 current, Vector2 target, float factor)
{
    return {StepHUDValue(current.x, target.x, factor), StepHUDValue(current.y, target.y, factor)};
}
inline uint8_t StepHUDValue(uint8_t current, uint8_t target, float factor)
{
    const int difference = int(target) - int(current);
    return Saturate<uint8_t>(float(current) + factor * float(difference));
}
inline GFXColor StepHUDValue(GFXColor current, GFXColor target, float factor)
{
    return GFXColor::FromBytes(
        StepHUDValue(current.GetR(), target.GetR(), factor), StepHUDValue(current.GetG(), target.GetG(), factor),
        StepHUDValue(current.GetB(), target.GetB(), factor), StepHUDValue(current.GetA(), target.GetA(), factor));
}

struct HUDInterpolation {
    uint8_t interpolator = 0;
    float durationMs = 0.0f;
};

// One frame of an interpolating command. `property` gives Get() and Set(value), and `same` says whether the property
// has reached the target. True when the command yields; false when it has set the target and the program goes on.
template <class Value, class Property, class Same>
bool StepHUDInterpolation(Property& property, Value target, Same same, HUDInterpolation curve, float timeStep,
                          float& elapsed)
{
    const float duration = curve.durationMs * 0.001f;
    const Value current = property.Get();
    if (!(duration > elapsed) || same(current, target)) {
        elapsed = 0.0f;
        property.Set(target);
        return false;
    }
    const float next = std::min(elapsed + timeStep, duration);
    const float factor = GetHUDInterpolationFactor(curve.interpolator, elapsed, next, duration);
    property.Set(StepHUDValue(current, target, factor));
    elapsed = next;
    return true;
}

} // namespace Corvane::EngineCore
