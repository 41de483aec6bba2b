// A segment for picking and collision tests.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Math/Plane.h"

namespace Corvane::EngineCore {

struct Ray3 {
    Vector3 origin;
    Vector3 end;

    constexpr Ray3() = default;
    constexpr Ray3(const Vector3& origin, const Vector3& end) : origin(origin), end(end) {}
    constexpr Ray3(const Vector3& origin, const Vector3& direction, float length)
        : origin(origin), end(origin + direction * length)
    {}

    Vector3 GetDirection() const { return (end - origin).Normalized(); }
    float GetLength() const { return origin.DistTo(end); }
    constexpr float GetSqrLength() const { return origin.SqrDistTo(end); }

    // A hit gives its *squared* distance from the origin, which is 0 when the origin is inside the volume.
    bool Intersect(const Box& box, float& sqrDistance) const;
    bool Intersect(const Sphere& sphere, float& sqrDistance) const;
    bool Intersect(const Plane& plane, float& sqrDistance, bool frontOnly) const;
};

} // namespace Corvane::EngineCore
