#include "SceneScriptFixture.h"

#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

namespace Corvane::Testing {
namespace {

using Layout = DYNController::JointLayout;

class DynamicsPackageTest : public SceneScriptFixture {
protected:
    // A floor whose top is at y = 0.
    Object& AddFloor()
    {
        Object& floor = Spawn();
        scene->RemoveObject(floor, true);
        floor.CreateAttributes({ObjectType::Shape, ObjectType::Collider});
        floor.GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBoxMesh({{-20, -1, -20}, {20, 0, 20}}));
        EXPECT_TRUE(scene->AddObject(floor));
        return floor;
    }

    const DYNController::Joint* GetJoint(Object& object, const char* name)
    {
        return object.GetController<DYNController>()->GetJoint(Crc32::Compute(name));
    }
};

TEST_F(DynamicsPackageTest, BodiesAreMadeAndDescribedWithoutTheirObjectsHavingAController)
{
    EXPECT_EQ(
        Run("local o = new('o') show(dynamics.getBodyType(o), dynamics.getMass(o), dynamics.isIdle(o))"
            "show(dynamics.createSphereBody(o, -2), dynamics.getBodyType(o), dynamics.getMass(o))"
            "dynamics.setMass(o, -5) show(dynamics.getMass(o), dynamics.isIdle(nil), dynamics.isIdle(S))"
            "show(dynamics.getLastCollisionContactPositionAt(o, 0)) show(dynamics.getLastCollisionContactCount(o))"
            "show(dynamics.getLastCollisionContactNormalAt(new(), 0))"
            "dynamics.setCenterOfGravityOffset(o, 1, 2, 3) show(dynamics.getCenterOfGravityOffset(o))"),
        "nil,0,true true,1,75 0,true,true nil,nil,nil 0 nil,nil,nil 0,0,0");
    EXPECT_EQ(Run("local c = new('c') dynamics.createSphereBody(c, 1)"
                  "show(dynamics.addCompositeBodyBoxGeometry(c, 1, 1, 1, 0, 0, 0), dynamics.createCompositeBody(c))"
                  "show(dynamics.finalizeCompositeBody(c), dynamics.addCompositeBodyCapsuleGeometry(c, 1, 2, "
                  "dynamics.kAxisY, 0, 1, 0), dynamics.finalizeCompositeBody(c), dynamics.getBodyType(c))"
                  "dynamics.destroyBody(c) show(dynamics.getBodyType(c), dynamics.finalizeCompositeBody(c))"),
              "false,true false,true,true,4 nil,false");
    const DYNController& body = *scene->GetTaggedObject("o")->GetController<DYNController>();
    EXPECT_EQ(body.GetSizes().x, 2);
    EXPECT_EQ(body.GetChangeMask() & DYNController::kChangeMass, DYNController::kChangeMass);
}

TEST_F(DynamicsPackageTest, ForcesAndVelocitiesTurnWithTheObjectButDoNotScale)
{
    Object& o = AddTagged("o");
    TurnLeft(o);
    o.GetTransform().SetScale({3, 3, 3});
    EXPECT_EQ(Run("local o = get('o') dynamics.createSphereBody(o, 1)"
                  "dynamics.addLinearImpulse(o, 0, 0, 1, L) dynamics.addPonctualForce(o, 1, 0, 0, G)"
                  "dynamics.setLinearVelocity(o, 1, 0, 0, L)"
                  "show(dynamics.getLinearVelocity(o, L)) show(dynamics.getLinearVelocity(o, 7))"
                  "show(dynamics.getLinearSpeed(o))"),
              "1,0,0 0,0,-1 1");
    // Local +Z is global +X, so the two impulses add up along X.
    EXPECT_EQ(Run("local o = get('o') dynamics.enableDynamics(o, true) dynamics.enableGravity(o, false)"
                  "dynamics.setMass(o, 2) dynamics.setLinearDamping(o, 0)"),
              "");
    Step();
    EXPECT_EQ(Run("local o = get('o') show(dynamics.getLinearVelocity(o, G))"), "1,0,-1");
}

TEST_F(DynamicsPackageTest, JointsAreNamedBoundedAndBuiltOnceBothBodiesExist)
{
    Object& o = AddTagged("o");
    AddTagged("other", {}).GetTransform().SetTranslation({0, 0, 2}, Space::Parent);
    EXPECT_EQ(Run("local o, other, plain = get('o'), get('other'), new('plain')"
                  "show(dynamics.createHingeJoint(o, nil, 'h'))"
                  "dynamics.createSphereBody(o, 1) dynamics.createSphereBody(other, 1)"
                  "show(dynamics.createHingeJoint(o, nil, 'h'), dynamics.createBallJoint(o, nil, 'h'))"
                  "show(dynamics.createHinge2Joint(o, plain, 'w'), dynamics.createBallJoint(o, plain, 'b'))"
                  "show(dynamics.createSliderJoint(o, other, 's'), dynamics.createHinge2Joint(o, other, 'w'))"
                  "dynamics.setHingeJointAxisAngleLimitMax(o, 'h', 270) dynamics.setHingeJointAxisAngleLimitMin(o, "
                  "'h', -45) dynamics.setHingeJointAxisAngleLimitERP(o, 'h', 2) dynamics.setHingeJointAnchor(o, 'b', "
                  "5, 5, 5, L) dynamics.setHinge2JointAxis2MotorAcceleration(o, 'w', -10)"
                  "dynamics.setHinge2JointAxis1AngleMin(o, 'w', 90) dynamics.setSliderJointAxis(o, 's', 0, 0, 2, L)"),
              "false true,false false,true true,true");
    const auto* hinge = GetJoint(o, "h");
    EXPECT_FLOAT_EQ(hinge->values[Layout::kHingeHighStop], 3.1415927f);
    EXPECT_FLOAT_EQ(hinge->values[Layout::kHingeLowStop], -0.7853982f);
    EXPECT_EQ(hinge->values[Layout::kHingeStopERP], 1);
    EXPECT_EQ(GetJoint(o, "b")->other, nullptr);
    EXPECT_EQ(GetJoint(o, "b")->GetVector(Layout::kAnchor), Vector3());
    EXPECT_EQ(GetJoint(o, "w")->values[Layout::kMotorForce], 0);
    EXPECT_FLOAT_EQ(GetJoint(o, "w")->values[Layout::kHinge2LowStop], Math::kHalfPi);
    EXPECT_EQ(GetJoint(o, "s")->GetVector(Layout::kAxis), Vector3(0, 0, 2));
    EXPECT_EQ(GetJoint(o, "s")->joint, nullptr);

    EXPECT_EQ(Run("local o = get('o') dynamics.enableDynamics(o, true) dynamics.enableDynamics(get('other'), true)"),
              "");
    Step();
    EXPECT_NE(GetJoint(o, "s")->joint, nullptr);
    EXPECT_NE(GetJoint(o, "w")->joint, nullptr);
    EXPECT_EQ(Run("local o = get('o') dynamics.destroyJoint(o, 'w') dynamics.destroyJoint(o, 'nothing')"
                  "dynamics.createBoxBody(o, 1, 1, 1)"),
              "");
    EXPECT_EQ(GetJoint(o, "w"), nullptr);
    EXPECT_EQ(GetJoint(o, "h"), nullptr);
}

TEST_F(DynamicsPackageTest, AScriptedBoxFallsOntoAColliderThatRaysFind)
{
    AddFloor();
    EXPECT_EQ(Run("local o = new('box') object.setTranslation(o, 0, 3, 0, G) dynamics.createBoxBody(o, 1, 1, 1)"
                  "dynamics.enableDynamics(o, true) dynamics.enableCollisions(o, true)"
                  "scene.setDynamicsIterationsPerStep(S, 0) show(scene.getDynamicsIterationsPerStep(S))"
                  "scene.setDynamicsIterationsPerStep(S, 500) show(scene.getDynamicsIterationsPerStep(S))"
                  "scene.setDynamicsTimeStep(S, 0) show(scene.getDynamicsTimeStep(S), scene.getDynamicsGravity(S))"
                  "show(scene.getDynamicsTimeStep(nil), scene.getDynamicsGravity(nil))"),
              "1 100 0.008,0,-9.81,0 0.008,0,0,0");
    Step(40);
    EXPECT_EQ(Run("local o = get('box') local x, y, z = object.getTranslation(o, G) show(math.abs(y - 0.5) < 0.002)"
                  "show(dynamics.getLastCollisionContactCount(o) > 0, dynamics.getLastCollisionTime(o))"
                  "show(dynamics.getLastCollisionContactNormalAt(o, 0))"),
              "true true,0 0,1,0");
    EXPECT_EQ(Run("show(scene.getFirstHitCollider(S, 0.5, 5, 0.5, 0, -2, 0, 10))"
                  "show(scene.getFirstHitColliderEx(S, 0.5, 5, 0.5, 0, -2, 0, 2))"
                  // Without a material the floor has no surface identifier to match.
                  "show(scene.getFirstHitColliderWithID(S, 0.5, 5, 0.5, 0, -1, 0, 10, 256))"
                  "show(scene.getFirstHitColliderWithIDEx(S, 0.5, 5, 0.5, 0, -1, 0, 10, 3))"
                  "show(scene.launchRay(S, 0.5, 5, 0.5, 0, -1, 0, 10))"
                  "show(scene.getFirstHitCollider(S, 0.5, 5, 0.5, 0, 0, 0, 10))"),
              "handle,5,0 nil,0,0,0,0,0,0,0,0 nil,0 nil,0,0,0,0,0,0,0 true,0.5,0,0.5,0,1,0,5 nil,0,0");
}

// Every input on which the physics library would end the process, through the script rows. The world steps after
// each, and the engine stands.
TEST_F(DynamicsPackageTest, NoScriptInputEndsTheProcessThroughThePhysicsLibrary)
{
    AddFloor();
    const char* const kCases[] = {
        "dynamics.setMass(o, 0)",
        "dynamics.setMass(o, -1)",
        "dynamics.setMass(o, nan)",
        "dynamics.setMass(o, inf)",
        "dynamics.createSphereBody(o, 0)",
        "dynamics.createSphereBody(o, nan)",
        "dynamics.createSphereBody(o, 1e30)",
        "dynamics.createBoxBody(o, 0, 0, 1)",
        "dynamics.createBoxBody(o, nan, inf, -inf)",
        "dynamics.createCapsuleBody(o, 0, 0, 7)",
        "dynamics.createCapsuleBody(o, nan, 1, 300)",
        "dynamics.createCompositeBody(o) dynamics.finalizeCompositeBody(o)",
        "dynamics.createCompositeBody(o) dynamics.addCompositeBodySphereGeometry(o, 0, nan, 0, 0)"
        " dynamics.addCompositeBodyBoxGeometry(o, 0, 0, 0, inf, 0, 0) dynamics.finalizeCompositeBody(o)",
        "dynamics.createCompositeBody(o) dynamics.addCompositeBodyCapsuleGeometry(o, 1, 1, 9, 1e30, 0, 0)"
        " dynamics.finalizeCompositeBody(o)",
        // A part's inertia about the centre vanishes beside its distance from the object.
        "dynamics.createCompositeBody(o) dynamics.addCompositeBodySphereGeometry(o, 0.001, 1e5, 0, 0)"
        " dynamics.finalizeCompositeBody(o)",
        "dynamics.createCompositeBody(o) dynamics.addCompositeBodySphereGeometry(o, 0.1, 1e7, 0, 0)"
        " dynamics.finalizeCompositeBody(o)",
        "dynamics.createCompositeBody(o) dynamics.addCompositeBodySphereGeometry(o, 0.001, 1e5, 1e5, 0)"
        " dynamics.addCompositeBodySphereGeometry(o, 0.001, -1e5, -1e5, 0) dynamics.finalizeCompositeBody(o)",
        // A body all but without inertia about one axis, turned by a joint.
        "object.setTranslation(other, 1.5, 2, 0, G) dynamics.createBoxBody(other, 1, 1e-30, 1e-30)"
        " dynamics.createBallJoint(o, other, 'j')",
        "object.setTranslation(other, 1.5, 2, 0, G) dynamics.createCompositeBody(other)"
        " dynamics.addCompositeBodySphereGeometry(other, 1e-20, -1, 0, 0)"
        " dynamics.addCompositeBodySphereGeometry(other, 1e-20, 1, 0, 0) dynamics.finalizeCompositeBody(other)"
        " dynamics.createBallJoint(o, other, 'j')",
        "dynamics.addForce(o, nan, 0, 0, G) dynamics.addTorque(o, inf, 0, 0, G)",
        "dynamics.addLinearImpulse(o, 1e30, 1e30, 1e30, G) dynamics.addAngularImpulse(o, -inf, 0, 0, L)",
        "dynamics.setLinearVelocity(o, nan, 0, 0, G) dynamics.setAngularVelocity(o, 0, inf, 0, G)",
        "dynamics.setLinearVelocity(o, 1e30, 0, 0, G) dynamics.setAngularVelocity(o, 0, 1e30, 0, G)",
        "dynamics.setOffset(o, nan, inf, 0)",
        "dynamics.setGuardBox(o, nan, nan, nan, inf, inf, inf) dynamics.enableGuardBox(o, true)",
        "dynamics.setGuardBox(o, 5, 5, 5, -5, -5, -5) dynamics.enableGuardBox(o, true)",
        "dynamics.setLinearDampingEx(o, nan, inf, -1) dynamics.setAngularDamping(o, nan)",
        "dynamics.setLinearSpeedLimit(o, nan) dynamics.setAngularSpeedLimit(o, nan)",
        "dynamics.enableRotations(o, false) dynamics.setAngularSpeedLimit(o, inf)",
        "dynamics.setFriction(o, nan) dynamics.setBounce(o, inf) dynamics.setBounceThreshold(o, nan)"
        " dynamics.setSoftness(o, inf)",
        "dynamics.enableAutoIdle(o, true) dynamics.setAutoIdleTime(o, -1) dynamics.setAutoIdleLinearThreshold(o, nan)"
        " dynamics.setAutoIdleAngularThreshold(o, -inf)",
        "scene.setDynamicsGravity(S, nan, inf, 0)",
        "scene.setDynamicsTimeStep(S, 0) scene.setDynamicsTimeStep(S, -1) scene.setDynamicsTimeStep(S, nan)"
        " scene.setDynamicsTimeStep(S, 1e-9) scene.setDynamicsTimeStep(S, inf)",
        "object.setTranslation(o, 1e30, -1e30, 1e30, G)",
        "object.setTranslation(o, nan, 0, 0, G)",
        "object.setRotation(o, nan, 0, 0, G)",
        "object.setScale(o, 0, 0, 0)",
        "dynamics.createHingeJoint(o, o, 'self')",
        "dynamics.createHinge2Joint(o, o, 'self')",
        "dynamics.createHinge2Joint(o, nil, 'one')",
        "dynamics.createSliderJoint(o, other, 'here')",
        "dynamics.createHingeJoint(o, other, 'j') dynamics.setHingeJointAxis(o, 'j', 0, 0, 0, L)",
        "dynamics.createHingeJoint(o, nil, 'j') dynamics.setHingeJointAxis(o, 'j', nan, 0, 0, L)",
        "dynamics.createHingeJoint(o, nil, 'j') dynamics.setHingeJointAxis(o, 'j', 1e-30, 0, 0, L)",
        "dynamics.createHingeJoint(o, nil, 'j') dynamics.setHingeJointAnchor(o, 'j', nan, inf, 0, L)",
        "dynamics.createHinge2Joint(o, other, 'j') dynamics.setHinge2JointAxis2(o, 'j', 0, 3, 0, L)",
        "dynamics.createHinge2Joint(o, other, 'j') dynamics.setHinge2JointAxis1(o, 'j', 0, 0, 0, L)",
        "dynamics.createUniversalJoint(o, other, 'j') dynamics.setUniversalJointAxis2(o, 'j', 0, -1, 0, L)",
        "dynamics.createUniversalJoint(o, nil, 'j') dynamics.setUniversalJointAnchor(o, 'j', nan, 0, 0, L)",
        "dynamics.createBallJoint(o, other, 'j') dynamics.setBallJointAnchor(o, 'j', inf, 0, 0, G)",
        "dynamics.createHingeJoint(o, nil, 'j') dynamics.setHingeJointAxisAngleLimitERP(o, 'j', nan)"
        " dynamics.setHingeJointAxisAngleLimitCFM(o, 'j', nan) dynamics.setHingeJointAxisAngleLimitMin(o, 'j', nan)",
        "dynamics.createHinge2Joint(o, other, 'j') dynamics.setHinge2JointAxis1SuspensionERP(o, 'j', nan)"
        " dynamics.setHinge2JointAxis1SuspensionCFM(o, 'j', nan) dynamics.setHinge2JointAxis2MotorSpeedLimit(o, 'j',"
        " nan) dynamics.setHinge2JointAxis2MotorAcceleration(o, 'j', inf)",
        "dynamics.createUniversalJoint(o, other, 'j') dynamics.setUniversalJointAxis1AngleLimitERP(o, 'j', nan)"
        " dynamics.setUniversalJointAxis2AngleLimitCFM(o, 'j', nan) dynamics.setUniversalJointAxis2AngleLimitMax(o,"
        " 'j', nan)",
        "show(scene.getFirstHitCollider(S, nan, 0, 0, 0, -1, 0, 10))",
        "show(scene.getFirstHitCollider(S, 0, 5, 0, 0, -1, 0, inf))",
        "show(scene.getFirstHitCollider(S, 0, 5, 0, 0, 0, 0, 10), scene.launchRay(S, 0, 5, 0, 1e30, 1e30, 1e30, 1e30))",
        "show(scene.getFirstHitColliderWithID(S, 0, 5, 0, nan, nan, nan, 10, 0))",
    };
    for (const char* code : kCases) {
        SCOPED_TRACE(code);
        log.Clear();
        const std::string prelude =
            "local nan, inf = 0 / 0, 1e39 local o, other = new('o'), new('other') object.setTranslation(o, 0, 2, 0, G)"
            " dynamics.createSphereBody(o, 0.5) dynamics.createBoxBody(other, 1, 1, 1)"
            " dynamics.enableDynamics(o, true) dynamics.enableCollisions(o, true) dynamics.enableDynamics(other, true)"
            " dynamics.enableCollisions(other, true) ";
        RunScript(WithShortNames(prelude + code));
        EXPECT_EQ(game->GetAIStack().GetLastError().View(), "");
        // Some take a second of steps to go wrong.
        Step(3);
        Step(12, 0.1f);
        RunScript(
            WithShortNames("dynamics.createBoxBody(get('o'), 1, 2, 3) dynamics.createSphereBody(get('other'), 2)"));
        Step(2);
        scene->Reinit();
        Step(2);
        RunScript(
            WithShortNames("scene.destroyRuntimeObject(S, get('o')) scene.destroyRuntimeObject(S, get('other'))"));
        Step(1);
        EXPECT_FALSE(log.Contains("Physics library"));
    }
}

} // namespace
} // namespace Corvane::Testing
