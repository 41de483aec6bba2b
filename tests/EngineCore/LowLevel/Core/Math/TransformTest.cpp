#include "EngineCore/LowLevel/Core/Math/Transform.h"
#include "support/MathMatchers.h"

namespace Corvane::EngineCore {
namespace {

using Testing::IsNear;
using enum Space;

// Takes an object's X axis to -Y.
const Quaternion kQuarterAboutZ = Quaternion::FromAxisAngle({0, 0, 1}, Math::kHalfPi);
const Vector3 kPoint(1, -2, 0.5f);

void Place(Transform& transform, const Vector3& translation, const Quaternion& rotation = {},
           const Vector3& scale = Vector3::One())
{
    transform.SetTranslation(translation, Parent);
    transform.SetRotation(rotation, Parent);
    transform.SetScale(scale);
}

class TransformChain : public testing::Test {
protected:
    TransformChain()
    {
        Place(root, {10, 0, -3}, Quaternion::FromEulerAngles(0.3f, 1.2f, -0.4f), {2, 2, 2});
        Place(middle, {1, 2, 3}, Quaternion::FromEulerAngles(-1, 0.1f, 0.8f), {0.5f, 3, 1});
        Place(leaf, {-2, 1, 0}, Quaternion::FromEulerAngles(2, -0.6f, 0.2f), {1, 2, 0.25f});
        middle.SetParent(&root, false);
        leaf.SetParent(&middle, false);
    }

    Transform root, middle, leaf;
};

TEST_F(TransformChain, ConversionsUndoEachOtherAndAgreeWithTheMatrices)
{
    using T = Transform;
    for (const uint32_t dropped :
         std::initializer_list<uint32_t>{0, T::kInheritsScale, T::kInheritsScale | T::kInheritsRotation,
                                         T::kInheritsScale | T::kTranslationAffectedByParentScale,
                                         T::kInheritsScale | T::kInheritsTranslation, T::kFollowFlags}) {
        SCOPED_TRACE(dropped);
        leaf.SetFollowFlags(T::kFollowFlags & ~dropped);
        leaf.Update();
        // A position that is not inherited is still turned with the parent by the conversions, but not in the matrix.
        const bool matrixApplies = dropped != (T::kInheritsScale | T::kInheritsTranslation);
        const Vector3 global = leaf.LocalToGlobal(kPoint);
        EXPECT_THAT(leaf.GlobalToLocal(global), IsNear(kPoint));
        EXPECT_THAT(leaf.GlobalToLocal(leaf.LocalToGlobal(kQuarterAboutZ)), IsNear(kQuarterAboutZ));
        EXPECT_THAT(leaf.GetGlobalMatrix().GetTranslation(), IsNear(leaf.GetTranslation(Global)));
        if (matrixApplies) {
            EXPECT_THAT(leaf.GetGlobalMatrix().TransformPoint(kPoint), IsNear(global));
            EXPECT_THAT(leaf.GetInverseGlobalMatrix().TransformPoint(global), IsNear(kPoint));
        }
    }
}

TEST_F(TransformChain, ShearReachesThePointsOfChildren)
{
    middle.SetShear({0.5f, -0.25f, 0});
    root.SetShear({0, 0.1f, 0.75f});
    leaf.Update();
    EXPECT_THAT(leaf.GetGlobalMatrix().TransformPoint(kPoint), IsNear(leaf.LocalToGlobal(kPoint)));
}

TEST_F(TransformChain, GlobalEditsHaveTheirGlobalEffect)
{
    leaf.SetTranslation({1, 2, 3}, Global);
    leaf.Translate({1, 1, 1}, Global);
    EXPECT_THAT(leaf.GetTranslation(Global), IsNear(Vector3(2, 3, 4)));

    leaf.SetRotation(kQuarterAboutZ, Global);
    EXPECT_THAT(leaf.GetXAxis(Global), IsNear(Vector3(0, -1, 0)));
    leaf.Rotate(Quaternion::FromAxisAngle({1, 0, 0}, Math::kHalfPi), Global);
    EXPECT_THAT(leaf.GetXAxis(Global), IsNear(Vector3(0, 0, 1)));

    leaf.LookAt({2, 6, 8}, {0, 1, 0}, 1, Global);
    EXPECT_THAT(leaf.GetDirection(Global), IsNear(Vector3(0, 0.6f, 0.8f)));
    EXPECT_THAT(leaf.GetYAxis(Global), IsNear(Vector3(0, 0.8f, -0.6f)));
    leaf.LookAt({}, {0, 1, 0}, 1, Parent);
    EXPECT_THAT(leaf.GetDirection(Global), IsNear((middle.GetTranslation(Global) - Vector3(2, 3, 4)).Normalized()));
}

TEST_F(TransformChain, ChangingTheParentCanKeepTheGlobalPlacement)
{
    middle.Update();
    const Matrix44 before = middle.GetGlobalMatrix();
    Transform other;
    Place(other, {5, 6, 7}, kQuarterAboutZ, {4, 4, 4});
    for (Transform* parent : {&other, static_cast<Transform*>(nullptr), &root}) {
        middle.SetParent(parent, true);
        EXPECT_THAT(middle.LocalToGlobal(kPoint), IsNear(before.TransformPoint(kPoint)));
        middle.Update();
        EXPECT_THAT(middle.GetGlobalMatrix(), IsNear(before));
    }
    middle.SetParent(&root, false);
    EXPECT_TRUE(middle.IsUpToDate());
}

TEST_F(TransformChain, AChildStaysStaleWhenOnlyItsAncestorsWereUpdated)
{
    leaf.Update();
    EXPECT_TRUE(root.IsUpToDate());
    root.Update();
    EXPECT_TRUE(leaf.IsUpToDate());

    root.Translate({1, 0, 0}, Parent);
    middle.Update();
    EXPECT_FALSE(leaf.IsUpToDate());
    leaf.Update();
    EXPECT_TRUE(leaf.IsUpToDate());
}

TEST(Transform, EachFollowFlagDropsItsShareOfTheParent)
{
    Transform parent, child;
    Place(parent, {10, 0, 0}, kQuarterAboutZ, {2, 2, 2});
    Place(child, {1, 0, 0});
    child.SetParent(&parent, false);
    const struct {
        Transform::Flag dropped;
        Vector3 position, xAxis;
    } cases[] = {
        {Transform::kTranslationAffectedByParentRotation, {12, 0, 0}, {0, -2, 0}},
        {Transform::kTranslationAffectedByParentScale, {11, 0, 0}, {0, -2, 0}},
        {Transform::kInheritsScale, {11, 0, 0}, {0, -1, 0}},
        {Transform::kInheritsRotation, {11, 0, 0}, {1, 0, 0}},
        {Transform::kInheritsTranslation, {1, 0, 0}, {1, 0, 0}},
    };
    for (const auto& [dropped, position, xAxis] : cases) {
        child.SetFollowFlag(dropped, false);
        child.Update();
        EXPECT_THAT(child.GetGlobalMatrix().GetTranslation(), IsNear(position)) << dropped;
        EXPECT_THAT(child.GetGlobalMatrix().GetRow(0), IsNear(xAxis)) << dropped;
        EXPECT_NEAR(child.GetUniformScale(), xAxis.Length(), 1e-5) << dropped;
    }
}

TEST(Transform, AGlobalPositionReadsBackWhateverShareOfTheParentItFollows)
{
    Transform parent, child;
    Place(parent, {10, 0, 0}, kQuarterAboutZ, {2, 2, 2});
    child.SetParent(&parent, false);
    using T = Transform;
    for (const uint32_t dropped :
         {0u, uint32_t{T::kTranslationAffectedByParentRotation}, uint32_t{T::kTranslationAffectedByParentScale},
          uint32_t{T::kInheritsRotation | T::kTranslationAffectedByParentRotation}}) {
        child.SetFollowFlags(T::kFollowFlags & ~dropped);
        child.SetTranslation(kPoint, Global);
        EXPECT_THAT(child.GetTranslation(Global), IsNear(kPoint)) << dropped;
        child.Update();
        EXPECT_THAT(child.GetGlobalMatrix().GetTranslation(), IsNear(kPoint)) << dropped;
    }
}

TEST(Transform, ChangingTheParentKeepsTheGlobalMatrixWhateverShareOfTheParentItFollows)
{
    Transform parent;
    Place(parent, {10, 0, 0}, kQuarterAboutZ, {2, 2, 2});
    using T = Transform;
    for (const uint32_t dropped :
         {uint32_t{T::kTranslationAffectedByParentRotation}, uint32_t{T::kTranslationAffectedByParentScale},
          uint32_t{T::kInheritsRotation | T::kTranslationAffectedByParentRotation}, uint32_t{T::kInheritsScale},
          uint32_t{T::kInheritsScale | T::kInheritsRotation}, uint32_t{T::kInheritsTranslation}}) {
        Transform child;
        Place(child, kPoint, Quaternion::FromAxisAngle({1, 0, 0}, 0.5f), {1, 3, 1});
        child.SetFollowFlags(T::kFollowFlags & ~dropped);
        child.Update();
        const Matrix44 before = child.GetGlobalMatrix();
        child.SetParent(&parent, true);
        child.Update();
        EXPECT_THAT(child.GetGlobalMatrix(), IsNear(before)) << dropped;
        child.SetParent(nullptr, true);
        child.Update();
        EXPECT_THAT(child.GetGlobalMatrix(), IsNear(before)) << dropped;
    }
}

TEST(Transform, LocalEditsUseItsOwnAxes)
{
    const Quaternion quarterAboutX = Quaternion::FromAxisAngle({1, 0, 0}, Math::kHalfPi);
    Transform transform;
    Place(transform, {}, kQuarterAboutZ);
    transform.SetTranslation({2, 0, 0}, Local);
    EXPECT_THAT(transform.GetTranslation(Parent), IsNear(Vector3(0, -2, 0)));
    transform.Rotate(quarterAboutX, Local);
    EXPECT_THAT(transform.GetXAxis(Parent), IsNear(Vector3(0, -1, 0)));

    // Around its X axis, which is the parent's -Y.
    transform.RotateAround({-1, -2, 0}, quarterAboutX, Local);
    EXPECT_THAT(transform.GetTranslation(Parent), IsNear(Vector3(-1, -2, 1)));
    transform.RotateAround({}, 0, 0, Math::kHalfPi, Parent);
    EXPECT_THAT(transform.GetTranslation(Parent), IsNear(Vector3(2, -1, 1)));

    transform.Rotate(quarterAboutX, Parent);
    EXPECT_THAT(transform.GetXAxis(Parent), IsNear(Vector3(0, 0, 1)));
}

TEST(Transform, AGlobalOrbitTurnsItsAxisWithTheParent)
{
    Transform parent, child;
    Place(parent, {10, 0, 0}, kQuarterAboutZ);
    Place(child, {1, 0, 2});
    child.SetParent(&parent, false);
    // The axis X is carried as the parent carries its own, to -Y, and the point stays one of parent space.
    child.RotateAround({0, 0, 2}, Math::kHalfPi, 0, 0, Global);
    EXPECT_THAT(child.GetTranslation(Parent), IsNear(Vector3(0, 0, 3)));
}

TEST(Transform, LookAtBlendsAndIgnoresRequestsWithoutADirection)
{
    Transform transform;
    transform.LookAt({}, {0, 1, 0}, 1, Global);
    transform.LookAt({1, 0, 0}, {}, 1, Global);
    transform.LookAt({1, 0, 0}, {0, 1, 0}, -1, Global);
    EXPECT_EQ(transform.GetRotation(Parent), Quaternion());

    transform.LookAt({1, 0, 0}, {0, 1, 0}, 0.5f, Global);
    EXPECT_THAT(transform.GetDirection(Global), IsNear(Vector3(1, 0, -1).Normalized()));

    transform.LookAt({0, -1, 0}, {0, 1, 0}, 1, Global);
    transform.Update();
    EXPECT_LT(transform.GetDirection(Global).y, -0.75f);
}

TEST(Transform, ScalesOfZeroAndOfNearlyOneAreHarmless)
{
    Transform transform;
    transform.SetScale({0, 2, 1});
    EXPECT_EQ(transform.GlobalToLocal(Vector3(4, 4, 4)), Vector3(0, 2, 4));
    transform.SetScale({1.0005f, 1, 1});
    transform.Update();
    EXPECT_EQ(transform.LocalToParent(kPoint), kPoint);
}

TEST(Transform, ARootMatrixIsTheMatrixOfItsValuesToTheBit)
{
    struct Values {
        Vector3 translation;
        Quaternion rotation;
        Vector3 scale;
        Vector3 shear;
    };
    const Quaternion nearlyNeutral(2e-7f, 0, 0, 1);
    const Values cases[] = {
        {{}, {}, Vector3::One(), {}},
        {{1, 2, 3}, {}, Vector3::One(), {}},
        {{1, 2, 3}, kQuarterAboutZ, Vector3::One(), {}},
        {{}, nearlyNeutral, {1.0000005f, 1, 1}, {}},
        {{-4, 0, 1}, Quaternion::FromEulerAngles(0.3f, -1, 2), {2, 0.5f, 1}, {0.25f, 0, -1}},
        {{}, {}, {1.0005f, 1, 1}, {0, 0.5f, 0}},
    };
    for (const Values& values : cases) {
        Transform transform;
        // Each value goes through a neutral one first, whose flag the next change has to raise again.
        transform.SetRotation(Quaternion::FromAxisAngle({1, 0, 0}, 1), Parent);
        transform.SetShear({1, 1, 1});
        transform.Update();
        transform.ResetRotation(Parent);
        transform.SetShear({});
        transform.Update();

        transform.SetTranslation(values.translation, Parent);
        transform.SetRotation(values.rotation, Parent);
        transform.SetScale(values.scale);
        transform.SetShear(values.shear);
        transform.Update();
        Quaternion rotation = values.rotation;
        Matrix44 expected;
        expected.Set(values.translation, rotation.Normalize(), values.scale, values.shear);
        EXPECT_EQ(transform.GetGlobalMatrix(), expected);
        EXPECT_EQ(transform.HasRotation(Parent), !rotation.IsNeutral());
    }
}

TEST_F(TransformChain, ChangingTheParentInPlaceTellsWhichValuesItNowHas)
{
    Transform neutral;
    neutral.Update();
    EXPECT_FALSE(neutral.HasTranslation(Parent) || neutral.HasRotation(Parent));

    neutral.SetParent(&root, true);
    EXPECT_TRUE(neutral.HasTranslation(Parent));
    EXPECT_TRUE(neutral.HasRotation(Parent));
    neutral.Update();
    EXPECT_THAT(neutral.GetGlobalMatrix(), IsNear(Matrix44()));
}

} // namespace
} // namespace Corvane::EngineCore
