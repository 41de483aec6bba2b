#include "support/MathMatchers.h"

#include <array>
#include <cstring>

namespace Corvane::EngineCore {
namespace {

using Testing::IsNear;

const Quaternion kQuarterAboutZ(0, 0, std::sqrt(0.5f), std::sqrt(0.5f));
const Quaternion kAskew = Quaternion::FromAxisAngle({1, 2, 3}, 0.7f);

Quaternion About(const Vector3& axis, float angle)
{
    return Quaternion::FromAxisAngle(axis, angle);
}

TEST(Quaternion, TurnsVectorsOneWayAndItsMatrixTheOther)
{
    EXPECT_THAT(kQuarterAboutZ.TransformVector({1, 0, 0}), IsNear(Vector3(0, 1, 0)));
    EXPECT_THAT(Matrix44::CreateRotation(kQuarterAboutZ).TransformPoint({1, 0, 0}), IsNear(Vector3(0, -1, 0)));

    const Vector3 v(4, -5, 6);
    EXPECT_THAT(kAskew.TransformVector(v), IsNear(v.RotateAroundVector(Vector3(1, 2, 3).Normalized(), 0.7f)));
    EXPECT_THAT(Matrix44::CreateRotation(kAskew).TransformNormal(kAskew.TransformVector(v)), IsNear(v));
    EXPECT_THAT((kAskew * kQuarterAboutZ).TransformVector(v),
                IsNear(kQuarterAboutZ.TransformVector(kAskew.TransformVector(v))));
    EXPECT_EQ(About({}, 1), Quaternion());
}

TEST(Quaternion, AnglesComposeInTheirOrdersAndComeBack)
{
    const Quaternion x = About({1, 0, 0}, 0.3f), y = About({0, 1, 0}, -2.0f), z = About({0, 0, 1}, 1.1f);
    EXPECT_THAT(Quaternion::FromEulerAngles(0.3f, -2.0f, 1.1f), IsNear(x * z * y));
    EXPECT_THAT(Quaternion::FromYPR(-2.0f, 0.3f, 1.1f), IsNear(y * x * z));

    for (const Vector3 angles : {Vector3(0.3f, -2.0f, 1.1f), {0, 0.4f, Math::kHalfPi}, {0, 0.4f, -Math::kHalfPi}})
        EXPECT_THAT(Quaternion::FromEulerAngles(angles.x, angles.y, angles.z).GetEulerAngles(), IsNear(angles));
}

TEST(Quaternion, AnglesOfZeroGiveTheBitsOfTheirSineAndCosine)
{
    const auto written = [](float x, float y, float z) {
        const float sx = std::sin(0.5f * x), cx = std::cos(0.5f * x), sy = std::sin(0.5f * y), cy = std::cos(0.5f * y);
        const float sz = std::sin(0.5f * z), cz = std::cos(0.5f * z);
        return std::array{sx * cy * cz + cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
                          cx * cy * cz - sx * sy * sz};
    };
    for (const Vector3 angles : {Vector3(0, 0.026f, 0),
                                 {0, 0, 0},
                                 {-0.0f, 0.5f, -0.0f},
                                 {-0.0f, -0.0f, -0.0f},
                                 {0.3f, 0, -2.0f},
                                 {0, -0.0f, 1.1f}}) {
        const Quaternion q = Quaternion::FromEulerAngles(angles.x, angles.y, angles.z);
        const std::array<float, 4> expected = written(angles.x, angles.y, angles.z);
        EXPECT_EQ(std::memcmp(&q.x, &expected[0], sizeof(float)), 0) << angles.x << " " << angles.y;
        EXPECT_EQ(std::memcmp(&q.y, &expected[1], sizeof(float)), 0) << angles.x << " " << angles.y;
        EXPECT_EQ(std::memcmp(&q.z, &expected[2], sizeof(float)), 0) << angles.x << " " << angles.y;
        EXPECT_EQ(std::memcmp(&q.w, &expected[3], sizeof(float)), 0) << angles.x << " " << angles.y;
    }
}

TEST(Quaternion, ComesBackFromItsMatrixWhicheverComponentIsLargest)
{
    for (const Quaternion& q : {kAskew, About({5, 1, 2}, 3), About({1, 5, 2}, 3), About({1, 2, 5}, 3)}) {
        const Matrix44 matrix = Matrix44::CreateRotation(q);
        EXPECT_THAT(Quaternion::FromAxes(matrix.GetRow(0), matrix.GetRow(1), matrix.GetRow(2)), IsNear(q));
    }
}

TEST(Quaternion, SlerpTakesTheShortArcAtConstantSpeed)
{
    const Vector3 axis(1, 2, 3);
    Quaternion q = About(axis, 0.2f);
    q.Slerp(q, -About(axis, 2.2f), 0.25f);
    EXPECT_THAT(q, IsNear(About(axis, 0.7f)));
    EXPECT_THAT(Quaternion::FromSlerp(kAskew, kAskew, 0.3f), IsNear(kAskew));
}

TEST(Matrix, LaterEditsAndInnerFactorsActFirst)
{
    Matrix44 shift;
    shift.Set(1, 0, 0, 10, 0, 1, 0, 20, 0, 0, 1, 30, 0, 0, 0, 1);
    EXPECT_EQ(shift, Matrix44::CreateTranslation(10, 20, 30));

    Matrix44 product = shift;
    product.Multiply(product, Matrix44::CreateRotation(kQuarterAboutZ));
    EXPECT_THAT(product.TransformPoint({1, 0, 0}), IsNear(Vector3(10, 19, 30)));

    Matrix44 edited = shift;
    edited.Scale(2, 3, 4);
    edited.Rotate(kQuarterAboutZ);
    edited.Translate({1, 0, 0});
    EXPECT_THAT(edited.TransformPoint({}), IsNear(Vector3(10, 17, 30)));
    EXPECT_NEAR(edited.Determinant33(), 24, 1e-4);
}

TEST(Matrix, InvertsWithRowExchangesAndLeavesASingularOneAlone)
{
    const Matrix44 matrix = {{0, 2, 1, 3, 1, 0, 0, 1, 4, 1, 0, 2, 2, 7, 5, 0}};
    Matrix44 inverse;
    ASSERT_TRUE(inverse.SetInverse(matrix));
    EXPECT_THAT(matrix * inverse, IsNear(Matrix44()));

    Matrix44 flat = Matrix44::CreateScale(2, 0, 3);
    EXPECT_FALSE(flat.Invert());
    EXPECT_EQ(flat, Matrix44::CreateScale(2, 0, 3));
}

TEST(Matrix, DecomposesIntoWhatItWasBuiltFrom)
{
    Matrix44 matrix, rebuilt;
    Vector3 translation, scale, shear;
    Quaternion rotation;

    matrix.Set({1, 2, 3}, kAskew, {2, 3, 4}, {0, 0.25f, -0.5f});
    ASSERT_TRUE(matrix.Decompose(translation, rotation, scale, shear));
    EXPECT_THAT(translation, IsNear(Vector3(1, 2, 3)));
    EXPECT_THAT(rotation, IsNear(kAskew));
    EXPECT_THAT(scale, IsNear(Vector3(2, 3, 4)));
    EXPECT_THAT(shear, IsNear(Vector3(0, 0.25f, -0.5f)));

    matrix.Set({}, kAskew, {2, -3, 4}, {0.5f, 0, 0});
    ASSERT_TRUE(matrix.Decompose(translation, rotation, scale, shear));
    EXPECT_THAT(scale, IsNear(Vector3(-2, -3, -4)));
    rebuilt.Set(translation, rotation, scale, shear);
    EXPECT_THAT(rebuilt, IsNear(matrix));

    ASSERT_TRUE(Matrix44::CreateScale(1, 0, 0).Decompose(translation, rotation, scale, shear));
    EXPECT_EQ(shear, Vector3());
    matrix.m[15] = 0;
    EXPECT_FALSE(matrix.Decompose(translation, rotation, scale, shear));
}

TEST(Matrix, TransformsInterleavedVerticesInPlace)
{
    Matrix44 matrix;
    matrix.Set({10, 0, 0}, {}, 2.0f);
    float vertices[] = {1, 2, 3, 0, 0, 1, 9, 4, 5, 6, 1, 0, 0, 9};
    constexpr size_t kStride = 7 * sizeof(float);
    matrix.TransformPoints(2, vertices, kStride, vertices, kStride);
    matrix.TransformNormals(2, vertices + 3, kStride, vertices + 3, kStride);
    EXPECT_THAT(vertices, testing::ElementsAre(12, 4, 6, 0, 0, 2, 9, 18, 10, 12, 2, 0, 0, 9));
}

TEST(Matrix, ProjectionsMapTheirCornersOntoTheClipCube)
{
    constexpr float kHalfAngle = Math::kPi / 4;
    constexpr float kTwiceAsWide = kHalfAngle / 2;
    Matrix44 projection;
    const auto expectCorners = [&](const Vector3& nearBottomLeft, const Vector3& farTopRight) {
        EXPECT_THAT(projection.TransformCoord(nearBottomLeft), IsNear(-Vector3::One()));
        EXPECT_THAT(projection.TransformCoord(farTopRight), IsNear(Vector3::One()));
    };

    projection.SetPerspectiveProjection(kTwiceAsWide, kHalfAngle, 1, 10);
    expectCorners({-2, -1, -1}, {20, 10, -10});
    EXPECT_THAT(projection.TransformCoord({2, 1, 0}), IsNear(Vector3(1, 1, -20.0f / 9))); // w is 0
    projection.SetSubPerspectiveProjection(kTwiceAsWide, kHalfAngle, 1, 10, 0.5f, 0.25f, 0.75f, 1);
    expectCorners({0, -0.5f, -1}, {10, 10, -10});
    projection.SetStereoPerspectiveProjection(kTwiceAsWide, kHalfAngle, 1, 10, 2, 3);
    expectCorners({-1.5f, -1, -1}, {25, 10, -10});
    projection.SetOrthographicProjection({1, 2}, {5, 4}, 1, 10);
    expectCorners({1, 2, -1}, {5, 4, -10});
}

TEST(Matrix, ObliqueClippingPutsThePlaneAtTheNearDepth)
{
    Matrix44 projection, oblique;
    projection.SetFrustum(-1, 1, -1, 1, 1, 100);
    oblique.SetObliqueClipPlane(projection, {0, 0.6f, -0.8f, -4});
    for (const Vector3 onPlane : {Vector3(0, 0, -5), {1, 4, -2}})
        EXPECT_NEAR((projection * oblique).TransformCoord(onPlane).z, -1, 1e-4);
    EXPECT_GT((projection * oblique).TransformCoord({0, 0, -6}).z, -1);
}

TEST(Matrix, FramesFaceTheTargetAndBillboardsAwayFromTheEye)
{
    const Vector3 position(1, 2, 3), up(0, 1, 0), offset(4, 3, 0);
    Matrix44 frame;
    frame.SetFromTarget(position, position + offset, up);
    EXPECT_THAT(frame, IsNear(Matrix44::FromRows({0, 0, -1}, {-0.6f, 0.8f, 0}, {0.8f, 0.6f, 0}, position)));
    frame.SetCylindricalBillboard(position, position - offset, up, {2, 3, 4});
    EXPECT_THAT(frame, IsNear(Matrix44::FromRows({0, 0, -2}, {0, 3, 0}, {4, 0, 0}, position)));
    frame.SetSphericalBillboard(position, position - Vector3(4, 0, 0), up, {2, 3, 4});
    EXPECT_THAT(frame, IsNear(Matrix44::FromRows({0, 0, -2}, {0, 3, 0}, {4, 0, 0}, position)));
    // A line of sight that leans on the up axis leaves the axes of unit length.
    frame.SetSphericalBillboard(position, position - Vector3(0, 3, 4), up, {2, 3, 4});
    EXPECT_THAT(frame, IsNear(Matrix44::FromRows({2, 0, 0}, {0, 2.4f, -1.8f}, {0, 2.4f, 3.2f}, position)));
}

} // namespace
} // namespace Corvane::EngineCore
