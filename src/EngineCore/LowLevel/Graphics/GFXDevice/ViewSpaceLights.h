// The terms of a light as programs take them, whether they light per vertex or per pixel.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

namespace Corvane::EngineCore {

struct ViewSpaceDirection {
    Vector4 towardLight;
    Vector4 half; // for an eye infinitely far along +Z

    ViewSpaceDirection(const Vector3& worldDirection, const Matrix44& view)
    {
        const Vector3 toward = -view.TransformNormal(worldDirection).Normalized();
        towardLight = {toward, 0.0f};
        half = {(toward + Vector3::UnitZ()).Normalized(), 0.0f};
    }
};

inline Vector4 GetDiffuseTerm(GFXColor light, GFXColor diffuse, float inverseRange)
{
    constexpr float kScale = 1.0f / (255 * 255);
    return {float(light.GetR() * diffuse.GetR()) * kScale, float(light.GetG() * diffuse.GetG()) * kScale,
            float(light.GetB() * diffuse.GetB()) * kScale, inverseRange};
}

} // namespace Corvane::EngineCore
