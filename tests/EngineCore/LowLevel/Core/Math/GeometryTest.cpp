#include "EngineCore/LowLevel/Core/Math/PolygonClipping.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"
#include "support/MathMatchers.h"

namespace Corvane::EngineCore {
namespace {

using Testing::IsNear;

// The squared distance of the hit, or -1.
float Hit(const Ray3& ray, const auto& shape, auto... options)
{
    float sqrDistance = 0;
    return ray.Intersect(shape, sqrDistance, options...) ? sqrDistance : -1;
}

// The cube from -1 to 1.
Frustum CubeFrustum()
{
    Frustum frustum;
    frustum.Set({}, {});
    return frustum;
}

TEST(Ray, HitsVolumesOnlyWithinItsLength)
{
    const struct {
        Ray3 ray;
        float sqrDistance;
    } cases[] = {
        {{{0, 0, 0}, {8, 0, 0}}, 16},      {{{9, 0, 0}, {0, 0, 0}}, 9},  {{{5, 0, 3}, {5, 0, -3}}, 4},
        {{{5, 0.5f, 0}, {5, 0.6f, 0}}, 0}, {{{0, 0, 0}, {3, 0, 0}}, -1}, {{{0, 0, 0}, {-8, 0, 0}}, -1},
        {{{0, 2, 0}, {8, 2, 0}}, -1},      {{{0, 0, 0}, {8, 8, 0}}, -1},
    };
    for (const auto& [ray, sqrDistance] : cases) {
        EXPECT_NEAR(Hit(ray, Box{{4, -1, -1}, {6, 1, 1}}), sqrDistance, 1e-4);
        EXPECT_NEAR(Hit(ray, Sphere{{5, 0, 0}, 1}), sqrDistance, 1e-4);
    }
}

TEST(Ray, HitsAPlaneFromTheSidesAskedFor)
{
    const Plane floor({0, 2, 0}, -2.0f); // at y = 1
    EXPECT_NEAR(Hit({{0, 4, 0}, {8, -2, 0}}, floor, true), 25, 1e-4);
    EXPECT_NEAR(Hit({{0, -1, 0}, {0, 5, 0}}, floor, false), 4, 1e-4);
    EXPECT_EQ(Hit({{0, -1, 0}, {0, 5, 0}}, floor, true), -1);
    EXPECT_EQ(Hit({{0, 4, 0}, {0, 2, 0}}, floor, false), -1);
    EXPECT_EQ(Hit({{0, 4, 0}, {0, 9, 0}}, floor, false), -1);
    EXPECT_EQ(Hit({{0, 1, 0}, {5, 1, 0}}, floor, false), -1);
}

TEST(Plane, ThreeMeetInAPointUnlessTwoAreParallel)
{
    const Vector3 corner(1, -2, 3);
    const Plane a({1, 1, 0}, corner), b({0, 1, 2}, corner), c({3, 0, -1}, corner);
    Vector3 point;
    ASSERT_TRUE(a.ComputeIntersectionPoint(b, c, point));
    EXPECT_THAT(point, IsNear(corner));
    ASSERT_TRUE(a.ComputeIntersectionPoint(c, b, point));
    EXPECT_THAT(point, IsNear(corner));
    EXPECT_FALSE(a.ComputeIntersectionPoint(b, Plane({1, 1, 0}, 5.0f), point));
}

TEST(Box, IncludesItsFacesButNotWhatIsOffItsCorners)
{
    Box box;
    box.Extend(Sphere{{1, 1, 1}, 1});
    EXPECT_EQ(box, (Box{{0, 0, 0}, {2, 2, 2}}));
    EXPECT_TRUE(box.IsInside({2, 0, 1}));
    EXPECT_TRUE(box.Intersect(Box{{2, 1, 1}, {9, 9, 9}}));
    EXPECT_FALSE(box.Intersect(Box{{1, 1, 2.1f}, {9, 9, 9}}));
    EXPECT_TRUE(box.Intersect(Sphere{{5, 6, 1}, 5}));
    EXPECT_FALSE(box.Intersect(Sphere{{5, 6, 1}, 4.9f}));
}

TEST(Box, OrientedOnesAreSeparatedByFacesOrByEdges)
{
    const float r = std::sqrt(0.5f);
    const Vector3 straight[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const Vector3 aboutZ[3] = {{r, r, 0}, {-r, r, 0}, {0, 0, 1}};
    const Vector3 aboutY[3] = {{r, 0, r}, {0, 1, 0}, {-r, 0, r}};
    const auto overlap = [](const auto& axesA, const auto& axesB, float distance) {
        return Math::OrientedBoxesIntersect({1, 1, 2}, {3, 0, 0}, axesA, {1, 1, 1}, {3 + distance, 0, 0}, axesB);
    };
    EXPECT_TRUE(overlap(straight, aboutZ, 2.4f));
    EXPECT_FALSE(overlap(straight, aboutZ, 2.45f));
    EXPECT_TRUE(overlap(aboutZ, straight, 2.4f));
    EXPECT_FALSE(overlap(aboutZ, straight, 2.45f));
    // Edge meets edge, twice the root of 2 apart.
    EXPECT_TRUE(overlap(aboutZ, aboutY, 2.8f));
    EXPECT_FALSE(overlap(aboutZ, aboutY, 2.85f));
}

TEST(Frustum, CullsAroundAMovedCamera)
{
    Matrix44 projection;
    projection.SetFrustum(-1, 1, -1, 1, 1, 10);
    Frustum viewed, moved;
    viewed.Set(Matrix44::CreateTranslation(-100, 0, 0), projection);
    moved.Set({}, projection);
    moved.Transform(Matrix44::CreateTranslation(100, 0, 0));
    moved.Transform(Matrix44::CreateScale(0, 0, 0));

    // Just outside each plane, in their order.
    const Vector3 outside[] = {{106, 0, -5}, {94, 0, -5}, {100, -6, -5}, {100, 6, -5}, {100, 0, -11}, {100, 0, 0}};
    for (const Frustum& frustum : {viewed, moved}) {
        EXPECT_EQ(frustum.Classify(Box::Around({{100, 0, -5}, 1})), Frustum::Containment::Inside);
        for (size_t i = 0; i < Frustum::kPlaneCount; ++i) {
            EXPECT_EQ(frustum.planes[i].ComputePointSide(outside[i]), Plane::Side::Back) << i;
            EXPECT_FALSE(frustum.IsInside(Sphere{outside[i], 0.6f})) << i;
            EXPECT_TRUE(frustum.IsInside(Sphere{outside[i], 1.1f})) << i;
            EXPECT_EQ(frustum.Classify(Box::Around({outside[i], 0.4f})), Frustum::Containment::Outside) << i;
            EXPECT_EQ(frustum.Classify(Box::Around({outside[i], 1.1f})), Frustum::Containment::Intersecting) << i;
        }
    }
}

// A sphere around a box, as objects have them: when it is wholly inside, so is the box, and it is outside exactly when
// the test of a sphere says so.
TEST(Frustum, ASphereWhollyInsideHoldsABoxThatIsInsideToo)
{
    Matrix44 projection;
    projection.SetFrustum(-1, 1, -1, 1, 1, 10);
    Frustum frustum;
    frustum.Set(Matrix44::CreateTranslation(-100, 0, 0), projection);

    int inside = 0, intersecting = 0;
    for (float x = 90; x <= 110; x += 0.25f) {
        for (float z = -12; z <= 1; z += 0.25f) {
            for (const Vector3 half : {Vector3(0.5f, 0.5f, 0.5f), {2, 0.1f, 1}, {0, 0, 0}}) {
                const Box box{Vector3(x, 0.3f, z) - half, Vector3(x, 0.3f, z) + half};
                const Sphere sphere{box.GetCenter(), box.GetSize().Length() * 0.5f};
                const Frustum::Containment containment = frustum.Classify(sphere);
                EXPECT_EQ(containment == Frustum::Containment::Outside, !frustum.IsInside(sphere)) << x << " " << z;
                if (containment == Frustum::Containment::Inside) {
                    EXPECT_EQ(frustum.Classify(box), Frustum::Containment::Inside) << x << " " << z;
                    EXPECT_TRUE(frustum.IsInside(box.GetCenter(), 0)) << x << " " << z;
                }
                inside += containment == Frustum::Containment::Inside;
                intersecting += containment == Frustum::Containment::Intersecting;
            }
        }
    }
    EXPECT_GT(inside, 100);
    EXPECT_GT(intersecting, 100);

    // Within rounding of a plane is never wholly inside.
    EXPECT_EQ(frustum.Classify(Sphere{{100, 0, -5}, 4}), Frustum::Containment::Intersecting);
    EXPECT_EQ(frustum.Classify(Sphere{{100, 0, -5}, 0.5f}), Frustum::Containment::Inside);
}

TEST(Frustum, TouchingIsInsideOnlyForAPointWithARadius)
{
    const Sphere touching = {{2, 0, 0}, 1};
    EXPECT_FALSE(CubeFrustum().IsInside(touching));
    EXPECT_FALSE(CubeFrustum().IsInside(Box::Around(touching)));
    EXPECT_TRUE(CubeFrustum().IsInside(touching.center, touching.radius));
}

TEST(Polygon, ClippingKeepsTheFrontInOrder)
{
    const Vector3 triangle[] = {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}};
    Array<Vector3> result;
    ASSERT_TRUE(ClipPolygonByPlane(Plane({-1, 0, 0}, 1.0f), triangle, result));
    EXPECT_EQ(std::vector(result.begin(), result.end()),
              (std::vector<Vector3>{{0, 0, 0}, {1, 0, 0}, {1, 3, 0}, {0, 4, 0}}));
    EXPECT_FALSE(ClipPolygonByPlane(Plane({-1, 0, 0}, 0.0f), triangle, result));
}

TEST(Polygon, AFrustumCutsItsCrossSectionOutOfALargeOne)
{
    // Through the cube's centre and across its diagonal, where the section is a regular hexagon.
    const Vector3 slanted[] = {{10, -5, -5}, {-5, 10, -5}, {-5, -5, 10}};
    const Vector3 beside[] = {{2, 0, 0}, {3, 0, 0}, {3, 1, 0}};
    Array<Vector3> scratch, result;
    ASSERT_TRUE(ClipPolygonByFrustum(CubeFrustum(), slanted, scratch, result));
    EXPECT_NEAR(Math::ComputePolygonArea(result.GetData(), result.GetCount()), 3 * std::sqrt(3.0f), 1e-4);
    EXPECT_FALSE(ClipPolygonByFrustum(CubeFrustum(), beside, scratch, result));
}

TEST(Vector, MeasuresAgainstLinesAndEllipsesIncludingDegenerateOnes)
{
    EXPECT_FLOAT_EQ(Vector3(9, 4, 5).DistToLine({0, 1, 1}, {2, 1, 1}), 5);
    EXPECT_FLOAT_EQ(Vector3(0, 4, 5).DistToLine({0, 1, 1}, {0, 1, 1}), 5);
    EXPECT_EQ(Vector3().Normalized(), Vector3());
    EXPECT_TRUE(Vector2(5, 1).InInsideEllipsoid({1, 1}, {4, 2}));
    EXPECT_FALSE(Vector2(4, 2.5f).InInsideEllipsoid({1, 1}, {4, 2}));
    EXPECT_FALSE(Vector2(1, 1).InInsideEllipsoid({1, 1}, {4, 0}));
}

} // namespace
} // namespace Corvane::EngineCore
