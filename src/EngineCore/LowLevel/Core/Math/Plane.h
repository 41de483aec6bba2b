// The points p with normal . p + d = 0. The normal points to the front.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

struct Plane {
    enum class Side : uint8_t { On, Front, Back };

    Vector3 normal;
    float d = 0.0f;

    constexpr Plane() = default;
    Plane(const Vector3& direction, float offset) { Set(direction, offset); }
    Plane(const Vector3& direction, const Vector3& point) { Set(direction, point); }

    constexpr bool operator==(const Plane&) const = default;

    // Both bring the normal to unit length.
    void Set(const Vector3& direction, float offset);
    void Set(const Vector3& direction, const Vector3& point);

    constexpr float SignedDistanceTo(const Vector3& point) const { return normal.DotProduct(point) + d; }
    constexpr Side ComputePointSide(const Vector3& point) const
    {
        const float distance = SignedDistanceTo(point);
        return distance > Math::kEpsilon ? Side::Front : distance < -Math::kEpsilon ? Side::Back : Side::On;
    }

    // False when the three planes do not meet in a single point.
    bool ComputeIntersectionPoint(const Plane& second, const Plane& third, Vector3& point) const;
};

} // namespace Corvane::EngineCore
