// The six planes of a view volume side by side, so that a bounding sphere meets all of them at once. Built by a scene
// pass from its camera's frustum and read on the main thread.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Frustum.h"
#include "EngineCore/LowLevel/Core/Math/Sphere.h"

#include <bit>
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

        const Lanes near = Distances(m_halves[0], centre), far = Distances(m_halves[1], centre);
        if (Any((near <= -radius) | (far <= -radius)))
            return Frustum::Containment::Outside;
        const Mask whole = (near - radius > kMargin * (scale + m_halves[0].absD)) &
                           (far - radius > kMargin * (scale + m_halves[1].absD));
        return All(whole) ? Frustum::Containment::Inside : Frustum::Containment::Intersecting;
    }

private:
    static constexpr size_t kLanesPerHalf = 4;
    static constexpr size_t kLaneCount = 2 * kLanesPerHalf;

    using Lanes = float __attribute__((vector_size(kLanesPerHalf * sizeof(float))));
    using Mask = int32_t __attribute__((vector_size(kLanesPerHalf * sizeof(int32_t))));

    struct Half {
        Lanes x, y, z, d, absD;
    };

    using Pairs = uint64_t __attribute__((vector_size(kLanesPerHalf * sizeof(float))));

    // Plane::SignedDistanceTo, in the same order of operations.
    static Lanes Distances(const Half& half, const Vector3& point)
    {
        return half.x * point.x + half.y * point.y + half.z * point.z + half.d;
    }
    // A lane of a mask is all ones or all zeros.
    static bool Any(Mask mask)
    {
        const Pairs pairs = std::bit_cast<Pairs>(mask);
        return (pairs[0] | pairs[1]) != 0;
    }
    static bool All(Mask mask)
    {
        const Pairs pairs = std::bit_cast<Pairs>(mask);
        return (pairs[0] & pairs[1]) == ~uint64_t{0};
    }

    Half m_halves[2];
};

} // namespace Corvane::EngineCore
