#include "DynamicsFixture.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"

namespace Corvane::Testing {
namespace {

using Kind = DYNController::JointKind;
using Layout = DYNController::JointLayout;
using Bound = DYNController::Bound;

constexpr uint32_t kJoint = 7;

class JointTest : public DynamicsFixture {
protected:
    // Converts a world point into the local space of the joint's owner.
    static Vector3 Local(const Object& owner, const Vector3& point)
    {
        return owner.GetTransform().GlobalToLocal(point, {.scale = false});
    }
};

TEST_F(JointTest, ATwoMetrePendulumSwingsWithItsPeriod)
{
    // A bob of some size: the solver holds a long arm on a body of little inertia only loosely.
    constexpr float kLength = 2.0f, kStart = 0.1f; // radians
    const Ref<Object> bob = MakeSphere({kLength * std::sin(kStart), -kLength * std::cos(kStart), 0}, 0.2f);
    auto& body = *bob->GetController<DYNController>();
    ASSERT_TRUE(body.CreateHingeJoint(kJoint, nullptr));
    ASSERT_TRUE(body.SetJointVector(kJoint, {Kind::Hinge, Layout::kAnchor}, Local(*bob, {})));
    ASSERT_TRUE(body.SetJointVector(kJoint, {Kind::Hinge, Layout::kAxis1}, {0, 0, 1}));

    // The times at which the bob passes the bottom going towards -X.
    std::vector<float> crossings;
    float previous = PositionOf(*bob).x;
    for (int step = 1; step <= 120 * 12; ++step) {
        world.Update(kStep);
        const float x = PositionOf(*bob).x;
        if (previous > 0 && x <= 0)
            crossings.push_back(step * kStep);
        previous = x;
    }
    ASSERT_GE(crossings.size(), 3u);
    const float period = (crossings.back() - crossings.front()) / float(crossings.size() - 1);
    EXPECT_NEAR(period, 2.0f * Math::kPi * std::sqrt(kLength / 9.81f), 0.02f * 2.84f);
    EXPECT_NEAR(PositionOf(*bob).DistTo({}), kLength, 0.01f);
}

TEST_F(JointTest, AHinge2CarWithDefaultAxesDrives)
{
    AddFloor();
    const Ref<Object> chassis = MakeBox({0, 1, 0}, {2, 0.4f, 4});
    auto& car = *chassis->GetController<DYNController>();
    car.SetMass(200);
    std::vector<Ref<Object>> wheels;
    for (const Vector3 at : {Vector3(-1.3f, 0.4f, -1.5f), Vector3(1.3f, 0.4f, -1.5f), Vector3(-1.3f, 0.4f, 1.5f),
                             Vector3(1.3f, 0.4f, 1.5f)}) {
        wheels.push_back(MakeSphere(at, 0.4f));
        wheels.back()->GetController<DYNController>()->SetMass(10);
        const uint32_t id = uint32_t(wheels.size());
        ASSERT_TRUE(car.CreateHinge2Joint(id, wheels.back().Get()));
        car.SetJointVector(id, {Kind::Hinge2, Layout::kAnchor}, Local(*chassis, at));
        // No steering; the motor turns the wheels about their axle, X.
        car.SetJointValue(id, {Kind::Hinge2, Layout::kHinge2LowStop, Bound::Angle}, 0);
        car.SetJointValue(id, {Kind::Hinge2, Layout::kHinge2HighStop, Bound::Angle}, 0);
        car.SetJointValue(id, {Kind::Hinge2, Layout::kMotorSpeed}, 5);
        car.SetJointValue(id, {Kind::Hinge2, Layout::kMotorForce, Bound::NotNegative}, 200);
    }
    RunSeconds(3);
    EXPECT_GT(std::fabs(PositionOf(*chassis).z), 2.0f);
    EXPECT_NEAR(PositionOf(*chassis).x, 0, 0.2f);
    EXPECT_GT(PositionOf(*chassis).y, 0.5f);
    EXPECT_TRUE(std::ranges::all_of(wheels, [&](const Ref<Object>& wheel) {
        return std::fabs(PositionOf(*wheel).z - PositionOf(*chassis).z) < 2.0f;
    }));
    for (uint32_t id = 1; id <= 4; ++id)
        EXPECT_NE(car.GetJoint(id)->joint, nullptr);

    // A wheel's body goes: its joint waits, unbuilt, and is built again once the wheel has a body.
    wheels[0]->DestroyDYNController();
    EXPECT_EQ(car.GetJoint(1)->joint, nullptr);
    RunSeconds(0.5f);
    wheels[1]->GetController<DYNController>()->Reinit();
    EXPECT_EQ(car.GetJoint(2)->joint, nullptr);
    RunSteps(1);
    EXPECT_NE(car.GetJoint(2)->joint, nullptr);

    // Re-initialising the scene rebuilds every body and joint in place.
    scene->Reinit();
    RunSteps(2);
    EXPECT_NE(car.GetJoint(3)->joint, nullptr);
    EXPECT_EQ(car.GetJoint(1)->joint, nullptr);

    // A wheel that leaves the scene and goes takes its joint record along.
    scene->RemoveObject(*wheels[3], true);
    wheels[3] = nullptr;
    EXPECT_EQ(car.GetJoint(4), nullptr);
    RunSteps(2);
    scene->Clear();
}

TEST_F(JointTest, JointsWithoutBuildableDirectionsWaitAndTheOthersStepOn)
{
    const Ref<Object> a = MakeSphere({0, 0, 0});
    const Ref<Object> b = MakeSphere({0, 0, 0});
    const Ref<Object> far = MakeSphere({0, 0, 0});
    auto& body = *a->GetController<DYNController>();
    const Ref<Object> plain = MakeObject();
    ASSERT_TRUE(scene->AddObject(*plain));

    // A slider between two objects at one place, a joint to itself, a hinge-2 to the world, parallel axes, and a
    // hinge-2 to an object without a body.
    ASSERT_TRUE(body.CreateSliderJoint(1, b.Get()));
    ASSERT_TRUE(body.CreateHingeJoint(2, a.Get()));
    ASSERT_TRUE(body.CreateHinge2Joint(3, nullptr));
    ASSERT_TRUE(body.CreateUniversalJoint(4, far.Get()));
    body.SetJointVector(4, {Kind::Universal, Layout::kAxis2}, {0, 2, 0});
    ASSERT_TRUE(body.CreateHinge2Joint(5, plain.Get()));
    ASSERT_TRUE(body.CreateBallJoint(6, far.Get()));
    EXPECT_FALSE(body.CreateBallJoint(6, nullptr));
    RunSteps(10);
    for (uint32_t id = 1; id <= 5; ++id)
        EXPECT_EQ(body.GetJoint(id)->joint, nullptr) << id;
    EXPECT_NE(body.GetJoint(6)->joint, nullptr);

    // Limits are clamped where they are stored.
    const DYNController::JointField low = {Kind::Hinge, Layout::kHingeLowStop, Bound::Angle};
    EXPECT_EQ(body.SetJointValue(2, low, -4)->values[Layout::kHingeLowStop], -Math::kPi);
    EXPECT_EQ(body.SetJointValue(6, low, 1), nullptr);
    EXPECT_EQ(body.SetJointValue(3, {Kind::Hinge2, Layout::kSuspensionERP, Bound::Unit}, 1.5f)
                  ->values[Layout::kSuspensionERP],
              1);

    // A new shape drops every joint, and the objects that they led to forget the owner.
    body.CreateBoxBody({1, 1, 1});
    EXPECT_EQ(body.GetJoint(6), nullptr);
    EXPECT_TRUE(far->GetJointOwners().IsEmpty());
}

} // namespace
} // namespace Corvane::Testing
