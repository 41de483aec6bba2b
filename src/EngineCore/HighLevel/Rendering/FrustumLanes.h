// The six planes of a view volume side by side, so that a bounding sphere meets all of them at once. Built by a scene
// pass from its camera's frustum and read on the main thread.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Frustum.h"
#include "EngineCore/LowLevel/Core/Math/Lanes.h"
#include "EngineCore/LowLevel/Core/Math/Sphere.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace Corvane::EngineCore {

class FrustumLanes {
public:
    explicit FrustumLanes(const Frustum& frustum)
    {
        // The last two lanes repeat the last two planes, which changes no answer.
        for (size_t lane = 0; lane < kLaneCount; ++lane) {
            const Plane& plane = frustum.planes[lane < Frustum::kPlaneCount ? lane : lane - 2];
            Half& half = m_halves[lane / kLanesPerHalf];
            half.x[lane % kLanesPerHalf] = plane.normal.x;
            half.y[lane % kLanesPerHalf] = plane.normal.y;
            half.z[lane % kLanesPerHalf] = plane.normal.z;
            half.d[lane % kLanesPerHalf] = plane.d;
            half.absD[lane % kLanesPerHalf] = std::abs(plane.d);
        }
    }

    // What Frustum::Classify answers, worked out in the same steps for every plane.
    Frustum::Containment Classify(const Sphere& sphere) const
    {
        constexpr float kMargin = 1.0f / 1024;
        const Vector3& centre = sphere.center;
        const float radius = sphere.radius;
        const float scale = std::abs(centre.x) + std::abs(centre.y) + std::abs(centre.z) + radius;

        const Floats firstFour = Distances(m_halves[0], centre), lastFour = Distances(m_halves[1], centre);
        if (Lanes::Any((firstFour <= -radius) | (lastFour <= -radius)))
            return Frustum::Containment::Outside;
        const Lanes::Mask whole = (firstFour - radius > kMargin * (scale + m_halves[0].absD)) &
                                  (lastFour - radius > kMargin * (scale + m_halves[1].absD));
        return Lanes::All(whole) ? Frustum::Containment::Inside : Frustum::Containment::Intersecting;
    }

private:
    static constexpr size_t kLanesPerHalf = 4;
    static constexpr size_t kLaneCount = 2 * kLanesPerHalf;

    using Floats = Lanes::Floats;

    struct Half {
        Floats x, y, z, d, absD;
    };

    // Plane::SignedDistanceTo, in the same order of operations.
    static Floats Distances(const Half& half, const Vector3& point)
    {
        return half.x * point.x + half.y * point.y + half.z * point.z + half.d;
    }

    Half m_halves[2];
};

} // namespace Corvane::EngineCore
