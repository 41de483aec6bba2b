// A dynamics controller's body: its build, and the exchange with it in every step.
#include "EngineCore/HighLevel/Dynamics/DYNController.h"

#include "EngineCore/HighLevel/Dynamics/ODE.h"
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Object/Object.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

constexpr float kAtRest = 1e-6f;
constexpr float kDefaultMaxAngularSpeed = 999.0f;

// The library's capsules lie along Z. Axes 0 and 1 are X and Y; any other value is Z.
int CapsuleDirection(float axis)
{
    return axis == 0.0f ? 1 : axis == 1.0f ? 2 : 3;
}

void TurnCapsule(dGeomID geom, float axis)
{
    dQuaternion turn;
    const int direction = CapsuleDirection(axis);
    if (direction == 3)
        return;
    if (direction == 1)
        dQFromAxisAndAngle(turn, 0, 1, 0, M_PI / 2);
    else
        dQFromAxisAndAngle(turn, 1, 0, 0, M_PI / 2);
    dGeomSetOffsetQuaternion(geom, turn);
}

// Null for a kind that has no geometry.
dGeomID CreateGeom(dSpaceID space, DYNController::Shape kind, const Vector3& sizes)
{
    using Shape = DYNController::Shape;
    switch (kind) {
    case Shape::Sphere: return dCreateSphere(space, ODE::ToGeomSize(sizes.x));
    case Shape::Box:
        return dCreateBox(space, ODE::ToGeomSize(sizes.x), ODE::ToGeomSize(sizes.y), ODE::ToGeomSize(sizes.z));
    case Shape::Capsule: return dCreateCapsule(space, ODE::ToGeomSize(sizes.x), ODE::ToGeomSize(sizes.y));
    default: return nullptr;
    }
}

// Of the given total, or of density 1 without one. False for a kind that has no mass.
bool SetShapeMass(dMass& mass, DYNController::Shape kind, const Vector3& sizes, const double* total)
{
    using Shape = DYNController::Shape;
    const double x = ODE::ToMassSize(sizes.x), y = ODE::ToMassSize(sizes.y), z = ODE::ToMassSize(sizes.z);
    switch (kind) {
    case Shape::Sphere: total ? dMassSetSphereTotal(&mass, *total, x) : dMassSetSphere(&mass, 1, x); return true;
    case Shape::Box: total ? dMassSetBoxTotal(&mass, *total, x, y, z) : dMassSetBox(&mass, 1, x, y, z); return true;
    case Shape::Capsule: {
        const int direction = CapsuleDirection(sizes.z);
        total ? dMassSetCapsuleTotal(&mass, *total, direction, x, y) : dMassSetCapsule(&mass, 1, direction, x, y);
        return true;
    }
    default: return false;
    }
}

// The library ends the process on a mass whose inertia is not positive definite, which sums and scalings of very small
// and very large values can give even from parts that are each sound.
bool IsUsable(const dMass& mass)
{
    if (!(mass.mass > 0.0) || !std::isfinite(mass.mass))
        return false;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            if (!std::isfinite(mass.I[row * 4 + column]))
                return false;
        }
    }
    return dIsPositiveDefinite(mass.I, 3) != 0;
}

// A body all but without inertia about one axis beside the others, such as a long box of almost no width, has its
// rotation turned into no number by the solver's step, on which the library ends the process. Its least inertia is
// raised to what the rounding of the largest leaves, which changes no body of sound proportions.
void KeepInertia(dMass& mass)
{
    const double least = std::numeric_limits<double>::epsilon() * (mass.I[0] + mass.I[5] + mass.I[10]);
    dMatrix3 above;
    std::copy_n(mass.I, 12, above);
    for (int axis = 0; axis < 3; ++axis)
        above[axis * 5] -= least;
    if (dIsPositiveDefinite(above, 3))
        return;
    for (int axis = 0; axis < 3; ++axis)
        mass.I[axis * 5] += least;
}

// Scales the distribution to a new total. The library's own scaling checks its result and writes a line about one
// that is not usable.
void ScaleMass(dMass& mass, double total)
{
    const double factor = total / mass.mass;
    mass.mass = total;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            mass.I[row * 4 + column] *= factor;
    }
}

// Adds a part's mass, centred on its own reference point, at t from the sum's reference point: its inertia grows by
// m (|t|^2 E - t t^T).
void AddMassAt(dMass& sum, const dMass& part, const double t[3])
{
    const double m = part.mass;
    const double moved[3][3] = {{m * (t[1] * t[1] + t[2] * t[2]), -m * t[0] * t[1], -m * t[0] * t[2]},
                                {-m * t[0] * t[1], m * (t[0] * t[0] + t[2] * t[2]), -m * t[1] * t[2]},
                                {-m * t[0] * t[2], -m * t[1] * t[2], m * (t[0] * t[0] + t[1] * t[1])}};
    sum.mass += m;
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            sum.I[row * 4 + column] += part.I[row * 4 + column] + moved[row][column];
    }
}

// The parts of a composite about their common centre, of the given total. Each part's inertia is moved by its offset
// from that centre: moving it out to its offset from the object and back again would cancel a small part's own inertia
// against its distance. False when the parts give no usable mass.
bool SetCompositeMass(dMass& mass, const Array<DYNController::Geom>& parts, double total, double centre[3])
{
    // Each part that has a mass, with its offset from the object.
    const auto forEachPart = [&parts](auto&& use) {
        for (const DYNController::Geom& part : parts) {
            dMass partMass;
            if (!SetShapeMass(partMass, part.kind, part.sizes, nullptr))
                continue;
            double offset[3] = {ODE::ToCoordinate(part.offset.x), ODE::ToCoordinate(part.offset.y),
                                ODE::ToCoordinate(part.offset.z)};
            use(partMass, offset);
        }
    };
    double weight = 0.0, moment[3] = {};
    forEachPart([&](const dMass& partMass, const double offset[3]) {
        weight += partMass.mass;
        for (int axis = 0; axis < 3; ++axis)
            moment[axis] += partMass.mass * offset[axis];
    });
    if (!(weight > 0.0) || !std::isfinite(weight))
        return false;
    for (int axis = 0; axis < 3; ++axis)
        centre[axis] = moment[axis] / weight;

    dMassSetZero(&mass);
    forEachPart([&](const dMass& partMass, double offset[3]) {
        for (int axis = 0; axis < 3; ++axis)
            offset[axis] -= centre[axis];
        AddMassAt(mass, partMass, offset);
    });
    if (!IsUsable(mass))
        return false;
    KeepInertia(mass);
    ScaleMass(mass, total);
    return IsUsable(mass);
}

void SetPosition(dBodyID body, const Vector3& p)
{
    dBodySetPosition(body, ODE::ToCoordinate(p.x), ODE::ToCoordinate(p.y), ODE::ToCoordinate(p.z));
}

void SetRotation(dBodyID body, const Quaternion& rotation)
{
    dQuaternion q;
    ODE::ToODE(rotation, q);
    dBodySetQuaternion(body, q);
}

void StopBody(dBodyID body)
{
    dBodySetLinearVel(body, 0, 0, 0);
    dBodySetAngularVel(body, 0, 0, 0);
    dBodySetForce(body, 0, 0, 0);
    dBodySetTorque(body, 0, 0, 0);
}

Vector3 Damp(const Vector3& velocity, const Vector3& damping, float step)
{
    const auto factor = [step](float d) { return Math::Clamp01(1.0f - step * d); };
    return {velocity.x * factor(damping.x), velocity.y * factor(damping.y), velocity.z * factor(damping.z)};
}

bool HasDamping(const Vector3& damping)
{
    return damping.x > kAtRest || damping.y > kAtRest || damping.z > kAtRest;
}

} // namespace

Vector3 DYNController::GetBodyOffset() const
{
    const Vector3 local = m_offset + (m_shape == Shape::Composite ? m_compositeCentre : Vector3());
    return GetObject().GetTransform().LocalToGlobal(local, TransformParts::Direction());
}

Vector3 DYNController::GetBodyPoint() const
{
    return GetObject().GetTransform().GetTranslation(Space::Global) + GetBodyOffset();
}

bool DYNController::BuildBody(SceneDynamicsManager& world)
{
    if (!(m_changes & kChangeBody))
        return false;
    m_changes &= ~kChangeBody;
    if (m_body || m_shape == Shape::None || m_shape > Shape::Composite || !world.GetWorld())
        return false;

    // The distribution first: a composite whose parts give no usable mass gets no body.
    dMass mass;
    const double total = ODE::ToMass(m_mass);
    double centre[3] = {};
    if (m_shape != Shape::Composite) {
        if (!SetShapeMass(mass, m_shape, m_sizes, &total) || !IsUsable(mass))
            return false;
        KeepInertia(mass);
    } else {
        if (!SetCompositeMass(mass, m_parts, total, centre))
            return false;
        m_compositeCentre = ODE::ToVector3(centre);
    }

    m_body.reset(dBodyCreate(world.GetWorld()));
    if (!m_body)
        return false;
    dBodyID body = m_body.get();
    m_world = &world;
    world.AddBody(*this);
    dBodySetData(body, this);
    StopBody(body);
    dBodySetMaxAngularSpeed(body, kDefaultMaxAngularSpeed);
    dBodySetMass(body, &mass);
    if (m_mass >= kImmovableMass)
        dBodySetKinematic(body);

    const auto attach = [&](Shape kind, const Vector3& sizes, const double* offset) {
        dGeomID geom = CreateGeom(world.GetBodySpace(), kind, sizes);
        if (!geom)
            return;
        dGeomSetBody(geom, body);
        if (kind == Shape::Capsule)
            TurnCapsule(geom, sizes.z);
        if (offset)
            dGeomSetOffsetPosition(geom, offset[0], offset[1], offset[2]);
    };
    if (m_shape != Shape::Composite) {
        attach(m_shape, m_sizes, nullptr);
    } else {
        for (const Geom& part : m_parts) {
            const double offset[3] = {ODE::ToCoordinate(part.offset.x) - centre[0],
                                      ODE::ToCoordinate(part.offset.y) - centre[1],
                                      ODE::ToCoordinate(part.offset.z) - centre[2]};
            attach(part.kind, part.sizes, offset);
        }
    }

    // A new body takes every setting, and starts where its object stands.
    m_changes |= kChangeSettings;
    PlaceBody();
    return true;
}

void DYNController::PlaceBody()
{
    const Transform& transform = GetObject().GetTransform();
    const Vector3 position = transform.GetTranslation(Space::Global);
    const Quaternion rotation = transform.GetRotation(Space::Global);
    SetPosition(m_body.get(), GetBodyPoint());
    SetRotation(m_body.get(), rotation);
    m_previousPosition = m_currentPosition = m_interpolatedPosition = position;
    m_previousRotation = m_currentRotation = m_interpolatedRotation = rotation;
}

void DYNController::SyncBodyWithObject()
{
    if (!m_body)
        return;
    const Transform& transform = GetObject().GetTransform();
    const Vector3 position = transform.GetTranslation(Space::Global);
    const Quaternion rotation = transform.GetRotation(Space::Global);
    const bool moved = !position.IsEqualTo(m_interpolatedPosition, Math::kEpsilon);
    const bool turned = !rotation.IsEqualTo(m_interpolatedRotation, Math::kEpsilon);
    // Turning moves the body too when its centre lies off the object's.
    if (moved || (turned && !GetBodyOffset().IsZero())) {
        SetPosition(m_body.get(), GetBodyPoint());
        m_previousPosition = m_currentPosition = m_interpolatedPosition = position;
    }
    if (turned) {
        SetRotation(m_body.get(), rotation);
        m_previousRotation = m_currentRotation = m_interpolatedRotation = rotation;
    }
}

void DYNController::ApplyChanges()
{
    dBodyID body = m_body.get();
    if (!body)
        return;
    const bool rotations = HasOption(Option::Rotations);
    const bool dynamics = HasOption(Option::Dynamics);
    const auto handle = [this](uint32_t bit) {
        const bool set = (m_changes & bit) != 0;
        m_changes &= ~bit;
        return set;
    };

    if (handle(kChangeAutoIdle))
        dBodySetAutoDisableFlag(body, HasOption(Option::AutoIdle));
    // The library compares squared speeds with these.
    if (handle(kChangeAutoIdleLinearThreshold) && ODE::IsFinite(m_autoIdleLinearThreshold))
        dBodySetAutoDisableLinearThreshold(body, m_autoIdleLinearThreshold);
    if (handle(kChangeAutoIdleAngularThreshold) && ODE::IsFinite(m_autoIdleAngularThreshold))
        dBodySetAutoDisableAngularThreshold(body, m_autoIdleAngularThreshold);
    handle(kChangeLinearSpeedLimit);
    if (handle(kChangeAngularSpeedLimit) && ODE::IsFinite(m_angularSpeedLimit))
        dBodySetMaxAngularSpeed(body, rotations ? m_angularSpeedLimit : 0.0f);
    if (handle(kChangeAutoIdleTime) && ODE::IsFinite(m_autoIdleTime))
        dBodySetAutoDisableTime(body, std::max(0.0f, m_autoIdleTime));
    if (handle(kChangeDynamics))
        dynamics ? dBodyEnable(body) : dBodyDisable(body);
    if (handle(kChangeIdle))
        dynamics && !IsIdle() ? dBodyEnable(body) : dBodyDisable(body);
    if (handle(kChangeCollisions)) {
        for (dGeomID geom = dBodyGetFirstGeom(body); geom; geom = dBodyGetNextGeom(geom))
            HasOption(Option::Collisions) ? dGeomEnable(geom) : dGeomDisable(geom);
    }
    if (handle(kChangeGravity))
        dBodySetGravityMode(body, HasOption(Option::Gravity));
    if (handle(kChangeRotations)) {
        dBodySetGyroscopicMode(body, rotations);
        const float limit = ODE::IsFinite(m_angularSpeedLimit) ? m_angularSpeedLimit : kDefaultMaxAngularSpeed;
        dBodySetMaxAngularSpeed(body, rotations ? limit : 0.0f);
    }

    SyncBodyWithObject();

    if (handle(kChangeLinearVelocity) && ODE::IsFinite(m_linearVelocity)) {
        if (dynamics && !m_linearVelocity.IsZero())
            dBodyEnable(body);
        dBodySetLinearVel(body, m_linearVelocity.x, m_linearVelocity.y, m_linearVelocity.z);
    }
    if (handle(kChangeAngularVelocity) && ODE::IsFinite(m_angularVelocity)) {
        if (dynamics && !m_angularVelocity.IsZero())
            dBodyEnable(body);
        dBodySetAngularVel(body, m_angularVelocity.x, m_angularVelocity.y, m_angularVelocity.z);
    }
    if (handle(kChangeMass)) {
        if (m_mass >= kImmovableMass) {
            dBodySetKinematic(body);
        } else {
            // A total that the distribution cannot take leaves the body as it was.
            dMass mass;
            dBodyGetMass(body, &mass);
            ScaleMass(mass, ODE::ToMass(m_mass));
            if (IsUsable(mass)) {
                dBodySetMass(body, &mass);
                if (dBodyIsKinematic(body))
                    dBodySetDynamic(body);
            }
        }
    }

    // A joint's limits wait until both of its bodies exist.
    for (Joint& joint : m_joints.GetValues()) {
        if (!joint.joint || !joint.changed)
            continue;
        const auto* other = joint.other ? joint.other->GetController<DYNController>() : nullptr;
        if (!joint.other || (other && other->m_body)) {
            PushJointParameters(joint);
            joint.changed = false;
        }
    }
    RefreshWheelAxes();
}

void DYNController::KeepWithinLimits()
{
    dBodyID body = m_body.get();
    const dReal* p = dBodyGetPosition(body);
    if (!ODE::IsFinite(p) || !ODE::IsFinite(dBodyGetQuaternion(body)) || !ODE::IsFinite(dBodyGetLinearVel(body)) ||
        !ODE::IsFinite(dBodyGetAngularVel(body))) {
        RestoreCapturedState();
        return;
    }
    const auto outside = [](dReal c) { return std::fabs(c) > ODE::kLargestCoordinate; };
    if (outside(p[0]) || outside(p[1]) || outside(p[2])) {
        dBodySetPosition(body, std::clamp(p[0], -ODE::kLargestCoordinate, ODE::kLargestCoordinate),
                         std::clamp(p[1], -ODE::kLargestCoordinate, ODE::kLargestCoordinate),
                         std::clamp(p[2], -ODE::kLargestCoordinate, ODE::kLargestCoordinate));
        StopBody(body);
    }
}

void DYNController::ApplyForces(float step)
{
    if (dBodyID body = m_body.get()) {
        KeepWithinLimits();
        if (HasOption(Option::Dynamics)) {
            const Vector3 force = m_linearImpulse / step + m_force;
            const Vector3 torque = m_angularImpulse / step + m_torque;
            if (ODE::IsFinite(force) && ODE::IsFinite(torque) &&
                (force.Length() >= kAtRest || torque.Length() >= kAtRest)) {
                if (!dBodyIsEnabled(body))
                    dBodyEnable(body);
                dBodySetForce(body, force.x, force.y, force.z);
                dBodySetTorque(body, torque.x, torque.y, torque.z);
            }
            RefreshWheelAxes();
        } else {
            StopBody(body);
        }
    }
    m_linearImpulse = m_angularImpulse = {};
    m_timeSinceLastCollision += step;
    m_contacts.RemoveAll(false);
}

void DYNController::UpdateFromBody(float step)
{
    dBodyID body = m_body.get();
    if (!body) {
        m_linearVelocity = m_angularVelocity = {};
        return;
    }
    const bool enabled = dBodyIsEnabled(body);
    m_options.Set(Option::Idle, !enabled);
    if (!HasOption(Option::Dynamics) || !enabled) {
        m_linearVelocity = m_angularVelocity = {};
        return;
    }
    if (!ODE::IsFinite(dBodyGetPosition(body)) || !ODE::IsFinite(dBodyGetQuaternion(body)) ||
        !ODE::IsFinite(dBodyGetLinearVel(body)) || !ODE::IsFinite(dBodyGetAngularVel(body))) {
        RestoreCapturedState();
        return;
    }

    m_linearVelocity = ODE::ToVector3(dBodyGetLinearVel(body));
    if (HasOption(Option::Rotations))
        m_angularVelocity = ODE::ToVector3(dBodyGetAngularVel(body));
    if (HasDamping(m_linearDamping)) {
        m_linearVelocity = Damp(m_linearVelocity, m_linearDamping, step);
        dBodySetLinearVel(body, m_linearVelocity.x, m_linearVelocity.y, m_linearVelocity.z);
    }
    if (HasDamping(m_angularDamping)) {
        m_angularVelocity = Damp(m_angularVelocity, m_angularDamping, step);
        dBodySetAngularVel(body, m_angularVelocity.x, m_angularVelocity.y, m_angularVelocity.z);
    }
    if (m_linearSpeedLimit < kNoLinearSpeedLimit && m_linearVelocity.Length() > m_linearSpeedLimit) {
        m_linearVelocity.SetLength(m_linearSpeedLimit);
        dBodySetLinearVel(body, m_linearVelocity.x, m_linearVelocity.y, m_linearVelocity.z);
    }
    if (HasOption(Option::GuardBox)) {
        const Vector3 position = ODE::ToVector3(dBodyGetPosition(body));
        Vector3 clamped = position, velocity = m_linearVelocity;
        bool outside = false;
        for (size_t axis = 0; axis < 3; ++axis) {
            // The box may be upside down, hence no std::clamp.
            clamped[axis] = std::min(std::max(position[axis], m_guardBox.min[axis]), m_guardBox.max[axis]);
            if (clamped[axis] != position[axis]) {
                outside = true;
                velocity[axis] = 0.0f;
            }
        }
        if (outside && ODE::IsFinite(clamped)) {
            SetPosition(body, clamped);
            dBodySetLinearVel(body, velocity.x, velocity.y, velocity.z);
        }
    }
    CaptureBodyState();
}

void DYNController::CaptureBodyState()
{
    dBodyID body = m_body.get();
    m_previousPosition = m_currentPosition;
    m_previousRotation = m_currentRotation;
    m_currentRotation = HasOption(Option::Rotations) ? ODE::FromODE(dBodyGetQuaternion(body))
                                                     : GetObject().GetTransform().GetRotation(Space::Global);
    m_currentPosition = ODE::ToVector3(dBodyGetPosition(body)) - GetBodyOffset();
}

// After the library gave a value that is no number, the body goes back to where it was last seen, at rest.
void DYNController::RestoreCapturedState()
{
    dBodyID body = m_body.get();
    SetPosition(body, m_currentPosition + GetBodyOffset());
    SetRotation(body, m_currentRotation);
    StopBody(body);
    m_linearVelocity = m_angularVelocity = {};
}

void DYNController::FinishFrame(float alpha)
{
    dBodyID body = m_body.get();
    if (body && HasOption(Option::Dynamics) && dBodyIsEnabled(body)) {
        Transform& transform = GetObject().GetTransform();
        if (HasOption(Option::Rotations)) {
            transform.SetRotation(Quaternion::FromSlerp(m_previousRotation, m_currentRotation, alpha), Space::Global);
            // What the object reads back is what the next frame compares with.
            m_interpolatedRotation = transform.GetRotation(Space::Global);
        } else {
            m_interpolatedRotation = m_currentRotation;
        }
        transform.SetTranslation(m_previousPosition + (m_currentPosition - m_previousPosition) * alpha, Space::Global);
        m_interpolatedPosition = transform.GetTranslation(Space::Global);
    } else {
        m_interpolatedPosition = m_currentPosition;
        m_interpolatedRotation = m_currentRotation;
    }
    m_force = m_torque = {};
}

void DYNController::DestroyBody(bool withJoints, bool withParts)
{
    if (withJoints)
        DestroyAllJoints();
    if (m_body) {
        UnbuildJointsOfBody();
        while (dGeomID geom = dBodyGetFirstGeom(m_body.get()))
            dGeomDestroy(geom);
        m_body.reset();
        std::exchange(m_world, nullptr)->RemoveBody(*this);
    }
    if (withParts) {
        m_parts.RemoveAll();
        m_compositeCentre = {};
    }
}

} // namespace Corvane::EngineCore
