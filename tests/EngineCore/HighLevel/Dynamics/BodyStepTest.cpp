#include "DynamicsFixture.h"

#include "EngineCore/LowLevel/Core/Math/Math.h"

namespace Corvane::Testing {
namespace {

using Option = DYNController::Option;

class BodyStepTest : public DynamicsFixture {};

TEST_F(BodyStepTest, FreeFallMatchesTheSemiImplicitIntegrator)
{
    const Ref<Object> ball = MakeSphere({});
    // After n steps the fall is g h^2 n (n + 1) / 2. One second, in one frame, is 120 steps, and the object is shown
    // where the body was one step before the last, as nothing of the next step has passed yet.
    world.Update(1.0f);
    EXPECT_NEAR(ball->GetController<DYNController>()->GetLinearVelocity().y, -9.81 * 120 * kStep, 1e-4);
    EXPECT_NEAR(PositionOf(*ball).y, -9.81 * kStep * kStep * 119 * 120 / 2, 1e-4);
    EXPECT_LT(world.GetTimeAccumulator(), 1e-6f);
    world.Update(kStep);
    EXPECT_NEAR(PositionOf(*ball).y, -4.9459, 1e-4);

    // Five seconds count as one.
    world.Update(5.0f);
    EXPECT_NEAR(PositionOf(*ball).y, -9.81 * kStep * kStep * 240 * 241 / 2, 1e-3);
}

TEST_F(BodyStepTest, ShortFramesWaitAndThenInterpolate)
{
    const Ref<Object> ball = MakeSphere({});
    auto& body = *ball->GetController<DYNController>();
    body.EnableGravity(false);
    body.SetLinearVelocity({1, 0, 0});

    world.Update(0.005f);
    EXPECT_FALSE(body.HasBody());
    EXPECT_EQ(PositionOf(*ball), Vector3());
    // The second frame steps once, and stands a fifth of a step beyond it: between the two steps, at alpha 0.2.
    world.Update(0.005f);
    EXPECT_TRUE(body.HasBody());
    EXPECT_NEAR(world.GetTimeAccumulator(), 0.01f - kStep, 1e-7);
    EXPECT_NEAR(PositionOf(*ball).x, 0.2f * kStep, 1e-6);

    // A long frame after a short one: the short frames' time is still owed beside the one second that the long frame
    // counts for. Of 1.0067 s, 120 steps leave 0.0067 s over, and the ball stands at alpha 0.8 after its 121st step.
    world.Update(0.005f);
    EXPECT_NEAR(world.GetTimeAccumulator(), 0.015f - kStep, 1e-7);
    world.Update(5.0f);
    EXPECT_NEAR(world.GetTimeAccumulator(), 1.015f - 121 * kStep, 1e-5);
    EXPECT_NEAR(PositionOf(*ball).x, (120 + 0.8f) * kStep, 1e-5);

    // What a ten-second step left owing after nine frames of a second counts for one second and a step once the step is
    // short again: 121 steps, which leave nothing over, take the ball from 0.8 of a step past its 121st to its 241st.
    world.SetTimeStep(10);
    for (int frame = 0; frame < 9; ++frame)
        world.Update(1.0f);
    EXPECT_NEAR(world.GetTimeAccumulator(), 9.0067f, 1e-4);
    const float x = PositionOf(*ball).x;
    world.SetTimeStep(kStep);
    world.Update(0.005f);
    EXPECT_NEAR(PositionOf(*ball).x - x, (120 + 0.2f) * kStep, 1e-4);
    EXPECT_LT(world.GetTimeAccumulator(), 1e-4f);
}

TEST_F(BodyStepTest, AnImpulseActsInOneStepAndAForceInEveryStepOfAFrame)
{
    const Ref<Object> ball = MakeSphere({});
    auto& body = *ball->GetController<DYNController>();
    body.EnableGravity(false);
    body.SetMass(2);
    RunSteps(1);

    body.AddLinearImpulse({3, 0, 0});
    RunSteps(1);
    EXPECT_NEAR(body.GetLinearVelocity().x, 1.5f, 1e-5);
    RunSteps(1);
    EXPECT_NEAR(body.GetLinearVelocity().x, 1.5f, 1e-5);

    // 10 N on 2 kg over three steps of one frame.
    body.AddForce({0, 10, 0});
    world.Update(3 * kStep + 1e-6f);
    EXPECT_NEAR(body.GetLinearVelocity().y, 5.0f * 3 * kStep, 1e-4);
    RunSteps(1);
    EXPECT_NEAR(body.GetLinearVelocity().y, 5.0f * 3 * kStep, 1e-4);
}

// A small body is weighed with its own sizes: a torque turns a ball of half a millimetre by the inertia of that ball,
// 2/5 m r^2, not by that of a larger one.
TEST_F(BodyStepTest, ASmallBodyTurnsByItsOwnInertia)
{
    const Ref<Object> ball = MakeSphere({}, 5e-4f);
    auto& body = *ball->GetController<DYNController>();
    body.EnableGravity(false);
    body.SetMass(2);
    RunSteps(1);
    const float inertia = 0.4f * 2 * 5e-4f * 5e-4f;
    body.AddTorque({0, 120 * inertia, 0});
    RunSteps(1);
    EXPECT_NEAR(body.GetAngularVelocity().y, 1.0f, 1e-4);
}

TEST_F(BodyStepTest, DampingAndTheSpeedLimitScaleTheVelocity)
{
    const Ref<Object> ball = MakeSphere({});
    auto& body = *ball->GetController<DYNController>();
    body.EnableGravity(false);
    body.SetLinearDamping({0.5f, 200, 0});
    body.SetLinearVelocity({2, 2, 2});
    RunSteps(1);
    EXPECT_NEAR(body.GetLinearVelocity().x, 2 * (1 - 0.5f * kStep), 1e-5);
    EXPECT_EQ(body.GetLinearVelocity().y, 0);
    EXPECT_NEAR(body.GetLinearVelocity().z, 2, 1e-5);

    body.SetLinearDamping({});
    body.SetLinearVelocity({0, 0, 4});
    body.SetLinearSpeedLimit(2);
    RunSteps(1);
    EXPECT_NEAR(body.GetLinearVelocity().z, 2, 1e-5);
}

TEST_F(BodyStepTest, ATurnedOffsetBodyLiesAlongItsObjectsAxes)
{
    // The object's X axis points along -Z, so the body's centre lies 2 to -Z, above a ledge that the object misses.
    AddCollider({{-1, -1, -3}, {1, 0, -1}});
    const Ref<Object> object = MakeObject();
    TurnLeft(*object);
    DYNController& body = AddBody(*object, {0, 1, 0});
    body.SetOffset({2, 0, 0});
    body.CreateSphereBody(0.5f);
    RunSeconds(2);
    EXPECT_NEAR(PositionOf(*object).y, 0.5f, 0.01f);
    EXPECT_NEAR(PositionOf(*object).x, 0, 1e-3);
    EXPECT_NEAR(PositionOf(*object).z, 0, 1e-3);

    // Turning the object back carries the body round: it now hangs over nothing.
    object->GetTransform().ResetRotation(Space::Parent);
    RunSeconds(1);
    EXPECT_LT(PositionOf(*object).y, -1);
}

TEST_F(BodyStepTest, ABodyUnderAMovingParentKeepsItsSpeed)
{
    const Ref<Object> parent = MakeObject();
    ASSERT_TRUE(scene->AddObject(*parent));
    TurnLeft(*parent);
    MoveTo(*parent, {0, 1, 0});
    parent->GetTransform().SetScale({2, 2, 2});
    parent->Update(true);
    const Ref<Object> ball = MakeSphere({});
    ASSERT_TRUE(Attach(*parent, *ball));
    auto& body = *ball->GetController<DYNController>();
    body.EnableGravity(false);
    body.SetLinearVelocity({1, 0, 0});

    // Under a parent that stands still the body moves freely: what the object reads back is not taken for a move.
    RunSteps(61);
    EXPECT_NEAR(PositionOf(*ball).x, 60 * kStep, 1e-4);
    EXPECT_NEAR(PositionOf(*ball).y, 1, 1e-4);

    // A parent that moves takes the body along with it, and its velocity stays.
    for (int frame = 1; frame <= 60; ++frame) {
        MoveTo(*parent, {0, 1 + 0.01f * frame, 0});
        parent->Update(true);
        world.Update(kStep);
    }
    EXPECT_THAT(body.GetLinearVelocity(), IsNear(Vector3(1, 0, 0), 1e-5f));
    EXPECT_NEAR(PositionOf(*ball).y, 1.6f, 1e-4);
}

TEST_F(BodyStepTest, ABoxRestsOnAColliderGoesIdleWakesAndKeepsItsPlaceThroughAShapeChange)
{
    AddFloor();
    const Ref<Object> box = MakeBox({0, 2, 0});
    auto& body = *box->GetController<DYNController>();
    body.EnableAutoIdle(true);
    RunSteps(70); // it lands after 0.55 s
    EXPECT_FALSE(body.GetContacts().empty());
    EXPECT_EQ(body.GetTimeSinceLastCollision(), 0);
    RunSeconds(2);
    EXPECT_NEAR(PositionOf(*box).y, 0.5f, 0.002f);
    EXPECT_TRUE(body.IsIdle());

    // 150 N s on 75 kg.
    body.AddLinearImpulse({0, 150, 0});
    RunSteps(1);
    EXPECT_FALSE(body.IsIdle());
    EXPECT_NEAR(body.GetLinearVelocity().y, 2.0f - 9.81f * kStep, 0.05f);
    RunSeconds(3);
    EXPECT_NEAR(PositionOf(*box).y, 0.5f, 0.002f);

    // The new body starts where the object stands, not at the origin.
    body.CreateBoxBody({1, 1, 1.5f});
    RunSteps(1);
    EXPECT_NEAR(PositionOf(*box).y, 0.5f, 0.01f);
    RunSeconds(1);
    EXPECT_NEAR(PositionOf(*box).y, 0.5f, 0.002f);
    EXPECT_TRUE(body.HasOption(Option::Dynamics));
}

TEST_F(BodyStepTest, WithDynamicsOffTheObjectOnlyFollowsItsScript)
{
    const Ref<Object> ball = MakeSphere({});
    auto& body = *ball->GetController<DYNController>();
    body.EnableDynamics(false);
    body.SetLinearVelocity({3, 0, 0});
    RunSteps(10);
    EXPECT_EQ(PositionOf(*ball), Vector3());
    EXPECT_EQ(body.GetLinearVelocity(), Vector3());
    MoveTo(*ball, {0, 4, 0});
    RunSteps(10);
    EXPECT_EQ(PositionOf(*ball), Vector3(0, 4, 0));
}

// The library works in doubles: a state that it still holds as a number may be beyond what the object can take.
TEST_F(BodyStepTest, ABodyDrivenBeyondTheFloatRangeReturnsToWhereItWasAtRest)
{
    const Ref<Object> ball = MakeSphere({0, 3, 0});
    auto& body = *ball->GetController<DYNController>();
    body.EnableGravity(false);
    body.SetMass(1e-30f);
    RunSteps(1);
    body.AddForce({3e38f, 0, 0});
    RunSteps(1);
    EXPECT_EQ(PositionOf(*ball), Vector3(0, 3, 0));
    EXPECT_EQ(body.GetLinearVelocity(), Vector3());
}

TEST_F(BodyStepTest, TheSettingsOfTheWorldHaveBounds)
{
    world.SetIterationsPerStep(0);
    EXPECT_EQ(world.GetIterationsPerStep(), 1u);
    world.SetIterationsPerStep(250);
    EXPECT_EQ(world.GetIterationsPerStep(), 100u);
    for (const float step :
         {0.0f, -1.0f, 1e-7f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        world.SetTimeStep(step);
        EXPECT_EQ(world.GetTimeStep(), kStep) << step;
    }
    world.SetTimeStep(0.02f);
    world.SetGravity({0, 0, -1});
    world.Reset();
    EXPECT_EQ(world.GetTimeStep(), kStep);
    EXPECT_EQ(world.GetGravity(), SceneDynamicsManager::kDefaultGravity);
}

} // namespace
} // namespace Corvane::Testing
