#include "EngineCore/HighLevel/Rendering/FrustumLanes.h"

#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <limits>

namespace Corvane::EngineCore {
namespace {

Frustum MakeFrustum()
{
    // Turned a little, so that no plane lies along an axis.
    Matrix44 view;
    view.Set({-1, 0.5f, -2}, Quaternion::FromEulerAngles(0.1f, 0.2f, 0.05f));
    Matrix44 projection;
    projection.SetPerspectiveProjection(0.4f, 0.5f, 1, 100);
    Frustum frustum;
    frustum.Set(view, projection);
    return frustum;
}

// Frustum::Classify tests plane by plane; the lanes must answer as it does for every sphere, even at the edges.
TEST(FrustumLanesTest, ClassifiesEverySphereAsThePlaneByPlaneTest)
{
    const Frustum frustum = MakeFrustum();
    const FrustumLanes lanes(frustum);
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    int counts[3] = {};
    for (float x = -60; x <= 60; x += 1.25f) {
        for (float y = -40; y <= 40; y += 2.5f) {
            for (float z = -120; z <= 20; z += 3.5f) {
                for (const float radius : {0.0f, 0.5f, 4.0f, 30.0f}) {
                    const Sphere sphere{{x, y, z}, radius};
                    const Frustum::Containment expected = frustum.Classify(sphere);
                    ASSERT_EQ(lanes.Classify(sphere), expected) << x << " " << y << " " << z << " " << radius;
                    ++counts[size_t(expected)];
                }
            }
        }
    }
    for (const int count : counts)
        EXPECT_GT(count, 100);

    // Spheres that touch a plane, or lie just within the margin of one.
    for (const Plane& plane : frustum.planes) {
        for (const float offset : {-1.0f, -1e-3f, 0.0f, 1e-3f, 1.0f}) {
            const Sphere sphere{Vector3(0, 0, -40) - plane.normal * (plane.SignedDistanceTo({0, 0, -40}) - offset), 0};
            EXPECT_EQ(lanes.Classify(sphere), frustum.Classify(sphere)) << offset;
        }
    }
    for (const Sphere& sphere : {Sphere{{nan, 0, -40}, 1}, Sphere{{0, 0, -40}, nan}, Sphere{{inf, 0, -40}, 1},
                                 Sphere{{0, 0, -40}, inf}, Sphere{{0, -inf, -40}, 0}})
        EXPECT_EQ(lanes.Classify(sphere), frustum.Classify(sphere));
}

} // namespace
} // namespace Corvane::EngineCore
