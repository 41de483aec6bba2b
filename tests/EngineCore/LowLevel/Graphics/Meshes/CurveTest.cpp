#include "EngineCore/LowLevel/Graphics/Meshes/Curve3.h"
#include "MeshTesting.h"

namespace Corvane::Testing {
namespace {

// The points lie on the line through the origin and this direction.
constexpr Vector3 kDirection(1, -2, 0.5f);

Curve3 MakeCurve(CurveType type, const std::vector<float>& places)
{
    Curve3 curve;
    curve.SetType(type);
    for (const float place : places)
        curve.AddPoint(kDirection * place);
    return curve;
}

TEST(Curves, InterpolateByTheirType)
{
    using enum CurveType;
    const struct {
        CurveType type;
        std::vector<float> places;
        float t;
        float expected;
    } cases[] = {
        {Bezier, {}, 0.5f, 0},
        {CatmullRom, {7}, 0.5f, 7},
        {BSpline, {2, 6}, 0.25f, 3},
        {PolyLine, {0, 8, 4}, 0.75f, 6},
        {CurveType(9), {0, 8, 4}, 0.75f, 6},
        {PolyLine, {1, 8, 4}, -3, 1},
        {PolyLine, {1, 8, 4}, NAN, 1},
        {BSpline, {0, 12, 24, 6}, 3, 6},
        {Bezier, {0, 8, 16, 8}, 0.5f, 10},
        // The last group has a single segment, and repeats its end.
        {Bezier, {0, 0, 0, 8, 16}, 0.875f, 15},
        {BSpline, {0, 12, 24, 6}, 0.999999f, 18},
        {BSpline, {0, 12, 24, 6, 0}, 0.75f, 6},
        {CatmullRom, {0, 16, 32, 0, 5}, 0.5f, 32},
        {CatmullRom, {0, 16, 32, 0, 5}, 0.375f, 27},
        {CatmullRom, {16, 32, 0}, 0.25f, 26},
    };
    for (const auto& [type, places, t, expected] : cases) {
        EXPECT_THAT(MakeCurve(type, places).Evaluate(t), IsNear(kDirection * expected))
            << "type " << int(type) << " at " << t;
    }
}

TEST(Curves, AreBoundedByThePointsAsTheyWereAdded)
{
    Curve3 curve = MakeCurve(CurveType::PolyLine, {2, 4, 3});
    curve.RemovePointAt(1);
    curve.SetPointAt(1, {50, 50, 50});
    curve.SetPointAt(2, {});
    EXPECT_EQ(curve.Evaluate(1), Vector3(50, 50, 50));
    EXPECT_EQ(curve.GetBoundingBox(), (Box{{2, -8, 1}, {4, -4, 2}}));
}

} // namespace
} // namespace Corvane::Testing
