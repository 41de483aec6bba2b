// What the `dynamics` package does with joints. A joint is named by the CRC-32 of its name; its vectors are kept in the
// first object's local space.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/Dynamics/BodyFunctions.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"

namespace Corvane::EngineCore::ScriptDynamics {

using JointKind = DYNController::JointKind;
using JointField = DYNController::JointField;
using Layout = DYNController::JointLayout;
using Bound = DYNController::Bound;

inline constexpr float kDegrees = 0.017453292f; // to radians
// Anchors keep the turn and the place, but not the scale.
inline constexpr TransformParts kPlaceAndTurn = {.scale = false, .shear = false};

inline uint32_t JointID(const char* name)
{
    return name ? Crc32::Compute(name) : 0;
}

template <bool (DYNController::*Create)(uint32_t, Object*)>
bool CreateJoint(DYNController& body, Object* other, const char* name)
{
    return (body.*Create)(JointID(name), other);
}

// A ball joint to an object without a body holds the body to the world.
inline bool CreateBallJoint(DYNController& body, Object* other, const char* name)
{
    const bool hasBody = other && other->HasController(ObjectControllerType::Dynamics);
    return body.CreateBallJoint(JointID(name), hasBody ? other : nullptr);
}

inline bool CreateHinge2Joint(DYNController& body, Object* other, const char* name)
{
    return other && other->HasController(ObjectControllerType::Dynamics) &&
           body.CreateHinge2Joint(JointID(name), other);
}

inline void DestroyJoint(DYNController& body, const char* name)
{
    body.DestroyJoint(JointID(name));
}

// Points keep the place; axes only the turn, and are not normalised.
template <JointField Field, bool IsPoint>
void SetJointVector(DYNController& body, const char* name, Vector3 v, Space space)
{
    const Transform& transform = body.GetObject().GetTransform();
    constexpr TransformParts parts = IsPoint ? kPlaceAndTurn : kTurnOnly;
    if (space == Space::Global)
        v = transform.GlobalToLocal(v, parts);
    else if (space == Space::Parent)
        v = transform.ParentToLocal(v, parts);
    body.SetJointVector(JointID(name), Field, v);
}

template <JointField Field, float Scale = 1.0f>
void SetJointNumber(DYNController& body, const char* name, float value)
{
    body.SetJointValue(JointID(name), Field, value * Scale);
}

// The joint setters, by kind and value.
namespace Joints {

inline constexpr JointField kBallAnchor = {JointKind::Ball, Layout::kAnchor};
inline constexpr JointField kSliderAxis = {JointKind::Slider, Layout::kAxis};
inline constexpr JointField kHingeAnchor = {JointKind::Hinge, Layout::kAnchor};
inline constexpr JointField kHingeAxis = {JointKind::Hinge, Layout::kAxis1};
inline constexpr JointField kHingeLowStop = {JointKind::Hinge, Layout::kHingeLowStop, Bound::Angle};
inline constexpr JointField kHingeHighStop = {JointKind::Hinge, Layout::kHingeHighStop, Bound::Angle};
inline constexpr JointField kHingeStopERP = {JointKind::Hinge, Layout::kHingeStopERP, Bound::Unit};
inline constexpr JointField kHingeStopCFM = {JointKind::Hinge, Layout::kHingeStopCFM, Bound::Unit};
inline constexpr JointField kHinge2Anchor = {JointKind::Hinge2, Layout::kAnchor};
inline constexpr JointField kHinge2Axis1 = {JointKind::Hinge2, Layout::kAxis1};
inline constexpr JointField kHinge2Axis2 = {JointKind::Hinge2, Layout::kAxis2};
inline constexpr JointField kHinge2LowStop = {JointKind::Hinge2, Layout::kHinge2LowStop, Bound::Angle};
inline constexpr JointField kHinge2HighStop = {JointKind::Hinge2, Layout::kHinge2HighStop, Bound::Angle};
inline constexpr JointField kHinge2StopERP = {JointKind::Hinge2, Layout::kHinge2StopERP, Bound::Unit};
inline constexpr JointField kHinge2StopCFM = {JointKind::Hinge2, Layout::kHinge2StopCFM, Bound::Unit};
inline constexpr JointField kMotorSpeed = {JointKind::Hinge2, Layout::kMotorSpeed};
inline constexpr JointField kMotorForce = {JointKind::Hinge2, Layout::kMotorForce, Bound::NotNegative};
inline constexpr JointField kSuspensionERP = {JointKind::Hinge2, Layout::kSuspensionERP, Bound::Unit};
inline constexpr JointField kSuspensionCFM = {JointKind::Hinge2, Layout::kSuspensionCFM, Bound::Unit};
inline constexpr JointField kUniversalAnchor = {JointKind::Universal, Layout::kAnchor};
inline constexpr JointField kUniversalAxis1 = {JointKind::Universal, Layout::kAxis1};
inline constexpr JointField kUniversalAxis2 = {JointKind::Universal, Layout::kAxis2};
inline constexpr JointField kUniversalLowStop1 = {JointKind::Universal, Layout::kUniversalLowStop1, Bound::Angle};
inline constexpr JointField kUniversalHighStop1 = {JointKind::Universal, Layout::kUniversalHighStop1, Bound::Angle};
inline constexpr JointField kUniversalStopERP1 = {JointKind::Universal, Layout::kUniversalStopERP1, Bound::Unit};
inline constexpr JointField kUniversalStopCFM1 = {JointKind::Universal, Layout::kUniversalStopCFM1, Bound::Unit};
inline constexpr JointField kUniversalLowStop2 = {JointKind::Universal, Layout::kUniversalLowStop2, Bound::Angle};
inline constexpr JointField kUniversalHighStop2 = {JointKind::Universal, Layout::kUniversalHighStop2, Bound::Angle};
inline constexpr JointField kUniversalStopERP2 = {JointKind::Universal, Layout::kUniversalStopERP2, Bound::Unit};
inline constexpr JointField kUniversalStopCFM2 = {JointKind::Universal, Layout::kUniversalStopCFM2, Bound::Unit};

} // namespace Joints
} // namespace Corvane::EngineCore::ScriptDynamics
