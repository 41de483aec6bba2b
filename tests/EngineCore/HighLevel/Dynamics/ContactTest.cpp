#include "DynamicsFixture.h"

namespace Corvane::Testing {
namespace {

class ContactTest : public DynamicsFixture {};

TEST_F(ContactTest, CapsulesLieAlongTheirAxisAndCompositesTurnAboutTheirCentre)
{
    AddFloor();
    // Radius 0.25 and length 2: lying, its axis is 0.25 above the floor; standing, 1.25.
    const float expected[] = {0.25f, 1.25f, 0.25f};
    std::vector<Ref<Object>> capsules;
    for (uint8_t axis = 0; axis < 3; ++axis) {
        capsules.push_back(MakeObject());
        AddBody(*capsules.back(), {axis * 5.0f, 2, 0}).CreateCapsuleBody(0.25f, 2, axis);
        capsules.back()->GetController<DYNController>()->EnableRotations(false);
    }
    const Ref<Object> pair = MakeObject();
    DYNController& composite = AddBody(*pair, {0, 6, 5});
    composite.CreateCompositeBody();
    ASSERT_TRUE(composite.AddCompositeBodySphereGeometry({-1, 0, 0}, 1));
    ASSERT_TRUE(composite.AddCompositeBodySphereGeometry({3, 0, 0}, 1));
    ASSERT_TRUE(composite.FinalizeCompositeBody());
    composite.EnableRotations(false);
    RunSeconds(2);
    for (uint8_t axis = 0; axis < 3; ++axis)
        EXPECT_NEAR(PositionOf(*capsules[axis]).y, expected[axis], 0.005f) << int(axis);
    EXPECT_EQ(capsules[0]->GetTransform().GetRotation(Space::Global), Quaternion());

    // Both spheres rest on the floor, and the object stays where it was put in X and Z.
    EXPECT_THAT(composite.GetCompositeCentre(), IsNear(Vector3(1, 0, 0)));
    EXPECT_NEAR(PositionOf(*pair).y, 1, 0.005f);
    EXPECT_NEAR(PositionOf(*pair).x, 0, 1e-4f);
}

// A small part far from its object weighs about its own centre, where its inertia does not vanish beside its distance
// from the object; parts whose inertia about their common centre cancels out give no body at all.
TEST_F(ContactTest, ACompositeWeighsAboutItsCentreAndOneWithoutInertiaGetsNoBody)
{
    const Ref<Object> far = MakeObject();
    DYNController& lone = AddBody(*far);
    lone.CreateCompositeBody();
    ASSERT_TRUE(lone.AddCompositeBodySphereGeometry({1e5f, 0, 0}, 0.001f));
    ASSERT_TRUE(lone.FinalizeCompositeBody());

    // Two such parts on one line through their centre: no turn about that line meets any inertia.
    const Ref<Object> pair = MakeObject();
    DYNController& flat = AddBody(*pair);
    flat.CreateCompositeBody();
    ASSERT_TRUE(flat.AddCompositeBodySphereGeometry({1e5f, 1e5f, 0}, 0.001f));
    ASSERT_TRUE(flat.AddCompositeBodySphereGeometry({-1e5f, -1e5f, 0}, 0.001f));
    ASSERT_TRUE(flat.FinalizeCompositeBody());
    flat.SetMass(3);

    RunSeconds(1);
    ASSERT_TRUE(lone.HasBody());
    EXPECT_THAT(lone.GetCompositeCentre(), IsNear(Vector3(1e5f, 0, 0)));
    EXPECT_NEAR(lone.GetLinearVelocity().y, -9.81f, 1e-3f);
    EXPECT_FALSE(flat.HasBody());
    EXPECT_EQ(flat.GetCompositeParts().size(), 2u);
    EXPECT_EQ(flat.GetCompositeCentre(), Vector3());
    EXPECT_EQ(flat.GetMass(), 3);
    EXPECT_EQ(PositionOf(*pair), Vector3());
    EXPECT_FALSE(log.Contains("Physics library"));
}

TEST_F(ContactTest, IdleBodiesMeetNothingAndAFixedBodyHoldsWhatLandsOnIt)
{
    // A body without dynamics is part of the fixed world to the others; both record their contacts.
    const Ref<Object> table = MakeBox({0, 0, 0}, {4, 1, 4});
    DYNController& fixed = *table->GetController<DYNController>();
    fixed.EnableDynamics(false);
    const Ref<Object> cup = MakeBox({0, 1.2f, 0}, {0.5f, 0.5f, 0.5f});
    DYNController& falling = *cup->GetController<DYNController>();
    RunSteps(80);
    EXPECT_NEAR(PositionOf(*cup).y, 0.75f, 0.005f);
    EXPECT_EQ(PositionOf(*table), Vector3());
    EXPECT_FALSE(falling.GetContacts().empty());
    EXPECT_EQ(fixed.GetContacts().size(), falling.GetContacts().size());
    EXPECT_THAT(falling.GetContacts()[0].normal, IsNear(Vector3(0, 1, 0)));

    // An immovable body is pushed by nothing.
    const Ref<Object> rock = MakeBox({10, 0, 0});
    rock->GetController<DYNController>()->SetMass(DYNController::kImmovableMass);
    const Ref<Object> boulder = MakeBox({10, 3, 0});
    RunSeconds(1);
    EXPECT_THAT(PositionOf(*rock), IsNear(Vector3(10, 0, 0)));
    EXPECT_NEAR(PositionOf(*boulder).y, 1, 0.01f);

    // Two idle bodies pass through each other.
    const Ref<Object> a = MakeBox({20, 0, 0});
    const Ref<Object> b = MakeBox({20, 0.5f, 0});
    for (const Ref<Object>& box : {a, b}) {
        box->GetController<DYNController>()->EnableGravity(false);
        box->GetController<DYNController>()->SetIdle(true);
    }
    RunSteps(5);
    EXPECT_TRUE(a->GetController<DYNController>()->GetContacts().empty());
    EXPECT_EQ(PositionOf(*b), Vector3(20, 0.5f, 0));
}

TEST_F(ContactTest, TheGuardBoxStopsOnlyTheAxesThatItClamps)
{
    const Ref<Object> ball = MakeSphere({0, 0, 0});
    DYNController& body = *ball->GetController<DYNController>();
    body.EnableGravity(false);
    body.SetGuardBox({{-1, -100, -100}, {1, 100, 100}});
    body.EnableGuardBox(true);
    body.SetLinearVelocity({6, 1, 2});
    RunSteps(30);
    EXPECT_NEAR(PositionOf(*ball).x, 1, 1e-5f);
    EXPECT_NEAR(PositionOf(*ball).y, 29 * kStep, 1e-3f);
    // The body lost its speed across the wall, and kept the rest.
    EXPECT_THAT(body.GetLinearVelocity(), IsNear(Vector3(0, 1, 2), 1e-4f));
}

} // namespace
} // namespace Corvane::Testing
