// A bounding sphere.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

struct Sphere {
    Vector3 center;
    float radius = 0.0f;

    constexpr bool operator==(const Sphere&) const = default;

    // Only the radius grows; the centre never moves.
    void Extend(const Vector3& point)
    {
        const float sqrDistance = center.SqrDistTo(point);
        if (sqrDistance > radius * radius)
            radius = std::sqrt(sqrDistance);
    }
};

} // namespace Corvane::EngineCore
