// The `dynamics` package.
#include "EngineCore/HighLevel/Scripting/Packages/Dynamics/JointFunctions.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

namespace Corvane::EngineCore {

namespace {

using namespace ScriptDynamics;
using namespace ScriptDynamics::Joints;
using Body = DYNController;
using Contact = DYNController::Contact;

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&GetBodyType>("getBodyType", "kType", "hObject"),
    Row<&CreateSphereBody>("createSphereBody", "bOK", "hObject, nRadius"),
    Row<&CreateBoxBody>("createBoxBody", "bOK", "hObject, nSx, nSy, nSz"),
    Row<&CreateCapsuleBody>("createCapsuleBody", "bOK", "hObject, nRadius, nLength, kAxis"),
    Row<&CreateCompositeBody>("createCompositeBody", "bOK", "hObject"),
    Row<&AddSphereGeometry>("addCompositeBodySphereGeometry", "bOK", "hObject, nRadius, nOx, nOy, nOz"),
    Row<&AddBoxGeometry>("addCompositeBodyBoxGeometry", "bOK", "hObject, nSx, nSy, nSz, nOx, nOy, nOz"),
    Row<&AddCapsuleGeometry>("addCompositeBodyCapsuleGeometry", "bOK",
                             "hObject, nRadius, nLength, kAxis, nOx, nOy, nOz"),
    Row<&Body::FinalizeCompositeBody>("finalizeCompositeBody", "bOK", "hObject"),
    Row<&DestroyBody>("destroyBody", "", "hObject"),
    Row<&Body::SetOffset>("setOffset", "", "hObject, x, y, z"),
    Row<&Body::GetOffset>("getOffset", "x, y, z", "hObject"),
    Row<&Body::SetMass>("setMass", "", "hObject, nMass"),
    Row<&Body::GetMass>("getMass", "nMass", "hObject"),
    Row<&Body::SetFriction>("setFriction", "", "hObject, nCoef"),
    Row<&Body::GetFriction>("getFriction", "nFriction", "hObject"),
    Row<&Body::SetBounce>("setBounce", "", "hObject, nCoef"),
    Row<&Body::GetBounce>("getBounce", "nBounce", "hObject"),
    Row<&Body::SetBounceThreshold>("setBounceThreshold", "", "hObject, nThreshold"),
    Row<&Body::GetBounceThreshold>("getBounceThreshold", "nThreshold", "hObject"),
    Row<&SetOnEveryAxis<&Body::SetLinearDamping>>("setLinearDamping", "", "hObject, nCoef"),
    Row<&Body::SetLinearDamping>("setLinearDampingEx", "", "hObject, x, y, z"),
    Row<&Body::GetLinearDamping>("getLinearDamping", "x, y, z", "hObject"),
    Row<&SetOnEveryAxis<&Body::SetAngularDamping>>("setAngularDamping", "", "hObject, nCoef"),
    Row<&Body::SetAngularDamping>("setAngularDampingEx", "", "hObject, x, y, z"),
    Row<&Body::GetAngularDamping>("getAngularDamping", "x, y, z", "hObject"),
    Row<&AddInSpace<&Body::AddForce>>("addForce", "", "hObject, x, y, z, kSpace"),
    Row<&AddInSpace<&Body::AddTorque>>("addTorque", "", "hObject, x, y, z, kSpace"),
    Row<&AddInSpace<&Body::AddLinearImpulse>>("addLinearImpulse", "", "hObject, x, y, z, kSpace"),
    Row<&AddInSpace<&Body::AddAngularImpulse>>("addAngularImpulse", "", "hObject, x, y, z, kSpace"),
    Row<&GetInSpace<&Body::GetAngularVelocity>>("getAngularVelocity", "vx, vy, vz", "hObject, kSpace"),
    Row<&AddInSpace<&Body::SetAngularVelocity>>("setAngularVelocity", "", "hObject, x, y, z, kSpace"),
    Row<&Body::SetAngularSpeedLimit>("setAngularSpeedLimit", "", "hObject, nLimit"),
    Row<&GetInSpace<&Body::GetLinearVelocity>>("getLinearVelocity", "vx, vy, vz", "hObject, kSpace"),
    Row<&AddInSpace<&Body::SetLinearVelocity>>("setLinearVelocity", "", "hObject, x, y, z, kSpace"),
    Row<&GetLinearSpeed>("getLinearSpeed", "nSpeed", "hObject"),
    Row<&Body::SetLinearSpeedLimit>("setLinearSpeedLimit", "", "hObject, nLimit"),
    Row<&SetGuardBox>("setGuardBox", "", "hObject, xmin, ymin, zmin, xmax, ymax, zmax"),
    Row<&Body::EnableDynamics>("enableDynamics", "", "hObject, bEnable"),
    Row<&Body::EnableCollisions>("enableCollisions", "", "hObject, bEnable"),
    Row<&Body::EnableRotations>("enableRotations", "", "hObject, bEnable"),
    Row<&Body::EnableGuardBox>("enableGuardBox", "", "hObject, bEnable"),
    Row<&Body::EnableGravity>("enableGravity", "", "hObject, bEnable"),
    Row<&Body::EnableAutoIdle>("enableAutoIdle", "", "hObject, bEnable"),
    Row<&Body::SetAutoIdleLinearThreshold>("setAutoIdleLinearThreshold", "", "hObject, nThreshold"),
    Row<&Body::SetAutoIdleAngularThreshold>("setAutoIdleAngularThreshold", "", "hObject, nThreshold"),
    Row<&Body::SetAutoIdleTime>("setAutoIdleTime", "", "hObject, nTime"),
    Row<&Body::SetIdle>("setIdle", "", "hObject, bIdle"),
    Row<&Body::IsIdle, true>("isIdle", "bIdle", "hObject"),
    Row<&Body::GetTimeSinceLastCollision>("getLastCollisionTime", "nTime", "hObject"),
    Row<&GetContactCount>("getLastCollisionContactCount", "nCount", "hObject"),
    Row<&GetContactAt<&Contact::position>>("getLastCollisionContactPositionAt", "x, y, z", "hObject, nContact"),
    Row<&GetContactAt<&Contact::normal>>("getLastCollisionContactNormalAt", "x, y, z", "hObject, nContact"),

    Row<&CreateBallJoint>("createBallJoint", "bOK", "hObject, hOtherObject, sJointName"),
    Row<&CreateJoint<&Body::CreateSliderJoint>>("createSliderJoint", "bOK", "hObject, hOtherObject, sJointName"),
    Row<&CreateJoint<&Body::CreateHingeJoint>>("createHingeJoint", "bOK", "hObject, hOtherObject, sJointName"),
    Row<&CreateHinge2Joint>("createHinge2Joint", "bOK", "hObject, hOtherObject, sJointName"),
    Row<&CreateJoint<&Body::CreateUniversalJoint>>("createUniversalJoint", "bOK", "hObject, hOtherObject, sJointName"),
    Row<&DestroyJoint>("destroyJoint", "", "hObject, sJointName"),
    Row<&SetJointVector<kBallAnchor, true>>("setBallJointAnchor", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointVector<kSliderAxis, false>>("setSliderJointAxis", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointVector<kHingeAnchor, true>>("setHingeJointAnchor", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointVector<kHingeAxis, false>>("setHingeJointAxis", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointNumber<kHingeLowStop, kDegrees>>("setHingeJointAxisAngleLimitMin", "", "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kHingeHighStop, kDegrees>>("setHingeJointAxisAngleLimitMax", "", "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kHingeStopERP>>("setHingeJointAxisAngleLimitERP", "", "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kHingeStopCFM>>("setHingeJointAxisAngleLimitCFM", "", "hObject, sJointName, nAngle"),
    Row<&SetJointVector<kHinge2Anchor, true>>("setHinge2JointAnchor", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointVector<kHinge2Axis1, false>>("setHinge2JointAxis1", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointVector<kHinge2Axis2, false>>("setHinge2JointAxis2", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointNumber<kHinge2LowStop, kDegrees>>("setHinge2JointAxis1AngleLimitMin", "",
                                                   "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kHinge2HighStop, kDegrees>>("setHinge2JointAxis1AngleLimitMax", "",
                                                    "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kHinge2StopERP>>("setHinge2JointAxis1AngleLimitERP", "", "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kHinge2StopCFM>>("setHinge2JointAxis1AngleLimitCFM", "", "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kMotorSpeed, kDegrees>>("setHinge2JointAxis2MotorSpeedLimit", "",
                                                "hObject, sJointName, nSpeed"),
    Row<&SetJointNumber<kMotorForce, kDegrees>>("setHinge2JointAxis2MotorAcceleration", "",
                                                "hObject, sJointName, nPower"),
    Row<&SetJointNumber<kSuspensionERP>>("setHinge2JointAxis1SuspensionERP", "", "hObject, sJointName, nValue"),
    Row<&SetJointNumber<kSuspensionCFM>>("setHinge2JointAxis1SuspensionCFM", "", "hObject, sJointName, nValue"),
    Row<&SetJointVector<kUniversalAnchor, true>>("setUniversalJointAnchor", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointVector<kUniversalAxis1, false>>("setUniversalJointAxis1", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointVector<kUniversalAxis2, false>>("setUniversalJointAxis2", "", "hObject, sJointName, x, y, z, kSpace"),
    Row<&SetJointNumber<kUniversalLowStop1, kDegrees>>("setUniversalJointAxis1AngleLimitMin", "",
                                                       "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kUniversalHighStop1, kDegrees>>("setUniversalJointAxis1AngleLimitMax", "",
                                                        "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kUniversalStopERP1>>("setUniversalJointAxis1AngleLimitERP", "", "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kUniversalStopCFM1>>("setUniversalJointAxis1AngleLimitCFM", "", "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kUniversalLowStop2, kDegrees>>("setUniversalJointAxis2AngleLimitMin", "",
                                                       "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kUniversalHighStop2, kDegrees>>("setUniversalJointAxis2AngleLimitMax", "",
                                                        "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kUniversalStopERP2>>("setUniversalJointAxis2AngleLimitERP", "", "hObject, sJointName, nAngle"),
    Row<&SetJointNumber<kUniversalStopCFM2>>("setUniversalJointAxis2AngleLimitCFM", "", "hObject, sJointName, nAngle"),

    // Kept for older scripts. The centre of gravity cannot be moved.
    Hidden(Row<&Unavailable<void>>("setCenterOfGravityOffset", "", "hObject, x, y, z")),
    Hidden(Row<&Unavailable<Vector3>>("getCenterOfGravityOffset", "x, y, z", "hObject")),
    Hidden(Row<&AddInSpace<&Body::AddLinearImpulse>>("addPonctualForce", "", "")),
    Hidden(Row<&AddInSpace<&Body::AddForce>>("addConstantForce", "", "")),
    Hidden(Row<&AddInSpace<&Body::AddAngularImpulse>>("addPonctualTorque", "", "")),
    Hidden(Row<&AddInSpace<&Body::AddTorque>>("addConstantTorque", "", "")),
    Hidden(Row<&Body::SetSoftness>("setSoftness", "", "hObject, nCoef")),
    Hidden(Row<&Body::GetSoftness>("getSoftness", "nSoftness", "hObject")),
    Hidden(Row<&SetJointNumber<kHinge2LowStop, kDegrees>>("setHinge2JointAxis1AngleMin", "",
                                                          "hObject, sJointName, nAngle")),
    Hidden(Row<&SetJointNumber<kHinge2HighStop, kDegrees>>("setHinge2JointAxis1AngleMax", "",
                                                           "hObject, sJointName, nAngle")),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kTypeSphere", DYNController::Shape::Sphere),
    Constant("kTypeBox", DYNController::Shape::Box),
    Constant("kTypeCapsule", DYNController::Shape::Capsule),
    Constant("kAxisX", 0),
    Constant("kAxisY", 1),
    Constant("kAxisZ", 2),
};

static_assert(std::size(kFunctions) == 99);

} // namespace

constexpr ScriptAPIPackage kDynamicsPackage("dynamics", kFunctions, kConstants);

} // namespace Corvane::EngineCore
