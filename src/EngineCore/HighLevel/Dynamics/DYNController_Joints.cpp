// A dynamics controller's joints: their records, and the physics joints built from them.
#include "EngineCore/HighLevel/Dynamics/DYNController.h"

#include "EngineCore/HighLevel/Dynamics/ODE.h"
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Object/Object.h"

#include <limits>

namespace Corvane::EngineCore {

namespace {

using Layout = DYNController::JointLayout;
using Kind = DYNController::JointKind;

constexpr float kInfinity = std::numeric_limits<float>::infinity();
constexpr float kDefaultStopERP = 0.5f;
constexpr float kDefaultStopCFM = 0.01f;
// Points keep the object's turn and place but not its scale.
constexpr TransformParts kPoint = {.scale = false};
// Axes shorter than this, or this close to parallel, have no direction that the library can take.
constexpr double kShortestAxis = 1e-6;
constexpr double kLeastSine = 1e-4;

struct WorldVector {
    dVector3 v{};
    bool valid = false;

    explicit WorldVector(const Vector3& vector) : valid(ODE::IsFinite(vector))
    {
        v[0] = vector.x, v[1] = vector.y, v[2] = vector.z;
        valid = valid && std::fabs(v[0]) <= ODE::kLargestCoordinate && std::fabs(v[1]) <= ODE::kLargestCoordinate &&
                std::fabs(v[2]) <= ODE::kLargestCoordinate;
    }
    double Length() const { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }
    bool IsAxis() const { return valid && Length() > kShortestAxis; }
};

void Cross(const dVector3 a, const dVector3 b, dVector3 out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
    out[3] = 0;
}

bool AreNotParallel(const WorldVector& a, const WorldVector& b)
{
    dVector3 cross;
    Cross(a.v, b.v, cross);
    const double sine = std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]);
    return sine > kLeastSine * a.Length() * b.Length();
}

using ParamSetter = void (*)(dJointID, int, dReal);

// NaN never reaches the library; the stops may be infinite, as its own defaults are.
void SetParam(ParamSetter set, dJointID joint, int parameter, float value, bool mayBeInfinite = false)
{
    if (ODE::IsFinite(value) || (mayBeInfinite && !std::isnan(value)))
        set(joint, parameter, value);
}

// The low stop goes again after the high one, so that any new pair is taken whatever the old pair was.
void SetStops(ParamSetter set, dJointID joint, const DYNController::Joint& record, uint8_t first, int offset)
{
    SetParam(set, joint, dParamLoStop + offset, record.values[first], true);
    SetParam(set, joint, dParamHiStop + offset, record.values[first + 1], true);
    SetParam(set, joint, dParamLoStop + offset, record.values[first], true);
    SetParam(set, joint, dParamStopERP + offset, record.values[first + 2]);
    SetParam(set, joint, dParamStopCFM + offset, record.values[first + 3]);
}

} // namespace

bool DYNController::CreateJoint(uint32_t id, JointKind kind, Object* other)
{
    if (m_shape == Shape::None || m_joints.Contains(id))
        return false;
    Joint joint;
    joint.kind = kind;
    joint.other = other;
    SetJointDefaults(joint);
    if (!m_joints.Add(id, joint))
        return false;
    if (other)
        other->GetJointOwners().AddIfNotPresent(this);
    m_changes |= kChangeJoints;
    return true;
}

void DYNController::SetJointDefaults(Joint& joint) const
{
    const Transform& transform = GetObject().GetTransform();
    const Vector3 position = transform.GetTranslation(Space::Global);
    const Vector3 otherPosition = joint.other ? joint.other->GetTransform().GetTranslation(Space::Global) : position;
    const auto toPoint = [&](const Vector3& p) { return transform.GlobalToLocal(p, kPoint); };
    const auto toDirection = [&](const Vector3& d) { return transform.GlobalToLocal(d, TransformParts::Direction()); };
    const Vector3 middle = (position + otherPosition) * 0.5f;

    switch (joint.kind) {
    case Kind::Ball: joint.SetVector(Layout::kAnchor, toPoint(position)); break;
    case Kind::Slider:
        joint.SetVector(Layout::kAxis,
                        joint.other ? toDirection((otherPosition - position).Normalized()) : Vector3::UnitY());
        break;
    case Kind::Hinge:
        joint.SetVector(Layout::kAnchor, toPoint(position));
        joint.SetVector(Layout::kAxis1, toDirection(Vector3::UnitY()));
        joint.values[Layout::kHingeLowStop] = -kInfinity;
        joint.values[Layout::kHingeHighStop] = kInfinity;
        joint.values[Layout::kHingeStopERP] = kDefaultStopERP;
        joint.values[Layout::kHingeStopCFM] = kDefaultStopCFM;
        break;
    case Kind::Hinge2:
        joint.SetVector(Layout::kAnchor, toPoint(middle));
        joint.SetVector(Layout::kAxis1, toDirection(Vector3::UnitY()));
        joint.SetVector(Layout::kAxis2, toDirection(Vector3::UnitX()));
        joint.values[Layout::kSuspensionERP] = 0.5f;
        joint.values[Layout::kSuspensionCFM] = 0.0f;
        joint.values[Layout::kHinge2LowStop] = -kInfinity;
        joint.values[Layout::kHinge2HighStop] = kInfinity;
        joint.values[Layout::kHinge2StopERP] = kDefaultStopERP;
        joint.values[Layout::kHinge2StopCFM] = kDefaultStopCFM;
        break;
    case Kind::Universal:
        joint.SetVector(Layout::kAnchor, toPoint(middle));
        joint.SetVector(Layout::kAxis1, toDirection(Vector3::UnitY()));
        joint.SetVector(Layout::kAxis2, toDirection(Vector3::UnitX()));
        for (const uint8_t first : {Layout::kUniversalLowStop1, Layout::kUniversalLowStop2}) {
            joint.values[first] = -kInfinity;
            joint.values[first + 1] = kInfinity;
            joint.values[first + 2] = kDefaultStopERP;
            joint.values[first + 3] = kDefaultStopCFM;
        }
        break;
    case Kind::None: break;
    }
}

DYNController::Joint* DYNController::FindJoint(uint32_t id, JointKind kind)
{
    Joint* joint = m_joints.Get(id);
    return joint && joint->kind == kind ? joint : nullptr;
}

DYNController::Joint* DYNController::SetJointValue(uint32_t id, JointField field, float value)
{
    Joint* joint = FindJoint(id, field.kind);
    if (!joint)
        return nullptr;
    switch (field.bound) {
    case Bound::Angle: value = std::min(std::max(value, -Math::kPi), Math::kPi); break;
    case Bound::Unit: value = std::min(std::max(value, 0.0f), 1.0f); break;
    case Bound::NotNegative: value = std::max(value, 0.0f); break;
    case Bound::None: break;
    }
    joint->values[field.index] = value;
    joint->changed = true;
    return joint;
}

DYNController::Joint* DYNController::SetJointVector(uint32_t id, JointField field, const Vector3& vector)
{
    Joint* joint = FindJoint(id, field.kind);
    if (!joint)
        return nullptr;
    joint->SetVector(field.index, vector);
    joint->changed = true;
    return joint;
}

void DYNController::DestroyJoint(uint32_t id)
{
    Joint* joint = m_joints.Get(id);
    if (!joint)
        return;
    if (joint->joint)
        dJointDestroy(std::exchange(joint->joint, nullptr));
    Object* other = joint->other;
    m_joints.Remove(id);
    if (other && std::ranges::none_of(m_joints.GetValues(), [other](const Joint& j) { return j.other == other; }))
        other->GetJointOwners().Remove(this);
}

void DYNController::DestroyAllJoints()
{
    while (!m_joints.IsEmpty())
        DestroyJoint(m_joints.GetKeyAt(0));
}

void DYNController::Forget(Object& other)
{
    for (uint32_t index = m_joints.GetCount(); index-- > 0;) {
        if (index < m_joints.GetCount() && m_joints.GetAt(index).other == &other)
            DestroyJoint(m_joints.GetKeyAt(index));
    }
}

void DYNController::OnJointPeerDestroyed(Object& other)
{
    Array<DYNController*> owners = std::move(other.GetJointOwners());
    for (DYNController* owner : owners)
        owner->Forget(other);
    other.GetJointOwners().RemoveAll(true);
}

void DYNController::UnbuildJoint(Joint& joint)
{
    if (!joint.joint)
        return;
    dJointDestroy(std::exchange(joint.joint, nullptr));
    joint.changed = true;
    m_changes |= kChangeJoints;
}

void DYNController::UnbuildJointsOfBody()
{
    for (Joint& joint : m_joints.GetValues())
        UnbuildJoint(joint);
    Object& self = GetObject();
    for (DYNController* owner : self.GetJointOwners()) {
        for (Joint& joint : owner->m_joints.GetValues()) {
            if (joint.other == &self)
                owner->UnbuildJoint(joint);
        }
    }
}

void DYNController::BuildJoints(SceneDynamicsManager&)
{
    if (!(m_changes & kChangeJoints))
        return;
    SyncBodyWithObject();
    for (Joint& joint : m_joints.GetValues()) {
        if (!joint.joint)
            BuildJoint(joint);
    }
    m_changes &= ~kChangeJoints;
}

void DYNController::BuildJoint(Joint& record)
{
    if (!m_body)
        return;
    dBodyID otherBody = nullptr;
    if (record.other) {
        DYNController* other = record.other->GetController<DYNController>();
        if (!other || !other->m_body || other == this || other->m_world != m_world)
            return;
        other->SyncBodyWithObject();
        otherBody = other->m_body.get();
    }
    if (record.kind == Kind::Hinge2 && !otherBody)
        return;

    const Transform& transform = GetObject().GetTransform();
    const WorldVector anchor(transform.LocalToGlobal(record.GetVector(Layout::kAnchor), kPoint));
    const auto axis = [&](uint8_t index) {
        return WorldVector(transform.LocalToGlobal(record.GetVector(index), TransformParts::Direction()));
    };
    const WorldVector axis1 = axis(record.kind == Kind::Slider ? Layout::kAxis : Layout::kAxis1);
    const WorldVector axis2 = axis(Layout::kAxis2);
    const bool usesAnchor = record.kind != Kind::Slider;
    const bool usesAxis1 = record.kind != Kind::Ball;
    const bool usesAxis2 = record.kind == Kind::Hinge2 || record.kind == Kind::Universal;
    if ((usesAnchor && !anchor.valid) || (usesAxis1 && !axis1.IsAxis()) ||
        (usesAxis2 && (!axis2.IsAxis() || !AreNotParallel(axis1, axis2))))
        return;

    dWorldID world = m_world->GetWorld();
    dJointID joint = nullptr;
    switch (record.kind) {
    case Kind::Ball: joint = dJointCreateBall(world, nullptr); break;
    case Kind::Hinge: joint = dJointCreateHinge(world, nullptr); break;
    case Kind::Hinge2: joint = dJointCreateHinge2(world, nullptr); break;
    case Kind::Slider: joint = dJointCreateSlider(world, nullptr); break;
    case Kind::Universal: joint = dJointCreateUniversal(world, nullptr); break;
    case Kind::None: break;
    }
    if (!joint)
        return;
    dJointAttach(joint, m_body.get(), otherBody);

    const dReal* a = anchor.v;
    switch (record.kind) {
    case Kind::Ball: dJointSetBallAnchor(joint, a[0], a[1], a[2]); break;
    case Kind::Slider: dJointSetSliderAxis(joint, axis1.v[0], axis1.v[1], axis1.v[2]); break;
    case Kind::Hinge:
        dJointSetHingeAnchor(joint, a[0], a[1], a[2]);
        dJointSetHingeAxis(joint, axis1.v[0], axis1.v[1], axis1.v[2]);
        break;
    case Kind::Hinge2:
        dJointSetHinge2Anchor(joint, a[0], a[1], a[2]);
        dJointSetHinge2Axes(joint, axis1.v, axis2.v);
        dBodySetFiniteRotationMode(otherBody, 1);
        break;
    case Kind::Universal: {
        // Setting the first axis keeps the second, which must not lie along it.
        dVector3 across;
        Cross(axis1.v, axis2.v, across);
        dJointSetUniversalAnchor(joint, a[0], a[1], a[2]);
        dJointSetUniversalAxis2(joint, across[0], across[1], across[2]);
        dJointSetUniversalAxis1(joint, axis1.v[0], axis1.v[1], axis1.v[2]);
        dJointSetUniversalAxis2(joint, axis2.v[0], axis2.v[1], axis2.v[2]);
        break;
    }
    case Kind::None: break;
    }
    record.joint = joint;
    record.changed = true;
}

void DYNController::PushJointParameters(const Joint& record) const
{
    dJointID joint = record.joint;
    switch (record.kind) {
    case Kind::Hinge: SetStops(&dJointSetHingeParam, joint, record, Layout::kHingeLowStop, 0); break;
    case Kind::Hinge2:
        SetStops(&dJointSetHinge2Param, joint, record, Layout::kHinge2LowStop, 0);
        SetParam(&dJointSetHinge2Param, joint, dParamSuspensionERP, record.values[Layout::kSuspensionERP]);
        SetParam(&dJointSetHinge2Param, joint, dParamSuspensionCFM, record.values[Layout::kSuspensionCFM]);
        SetParam(&dJointSetHinge2Param, joint, dParamVel2, record.values[Layout::kMotorSpeed]);
        SetParam(&dJointSetHinge2Param, joint, dParamFMax2, record.values[Layout::kMotorForce]);
        break;
    case Kind::Universal:
        SetStops(&dJointSetUniversalParam, joint, record, Layout::kUniversalLowStop1, 0);
        SetStops(&dJointSetUniversalParam, joint, record, Layout::kUniversalLowStop2, dParamGroup2);
        break;
    default: break;
    }
}

// Keeps fast-spinning wheels stable.
void DYNController::RefreshWheelAxes() const
{
    for (const Joint& record : m_joints.GetValues()) {
        if (record.kind != Kind::Hinge2 || !record.joint)
            continue;
        const DYNController* other = record.other ? record.other->GetController<DYNController>() : nullptr;
        if (!other || !other->m_body)
            continue;
        dVector3 axis;
        dJointGetHinge2Axis2(record.joint, axis);
        dBodySetFiniteRotationAxis(other->m_body.get(), axis[0], axis[1], axis[2]);
    }
}

} // namespace Corvane::EngineCore
