// A dynamics controller's shape and settings.
#include "EngineCore/HighLevel/Dynamics/DYNController.h"

#include "EngineCore/HighLevel/Object/Object.h"

namespace Corvane::EngineCore {

namespace {

// NaN stays NaN, and the world leaves it out.
float NotNegative(float value)
{
    return value < 0.0f ? 0.0f : value;
}

Vector3 NotNegative(const Vector3& v)
{
    return {NotNegative(v.x), NotNegative(v.y), NotNegative(v.z)};
}

Vector3 Absolute(const Vector3& v)
{
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

} // namespace

DYNController::DYNController(Object& object) : ObjectController(object)
{
    EnableDynamics(false);
    EnableCollisions(false);
    EnableRotations(true);
    EnableGravity(true);
}

DYNController::~DYNController()
{
    DestroyBodyAndJoints();
}

void DYNController::SetOption(Option option, bool on, uint32_t change)
{
    m_options.Set(option, on);
    m_changes |= change;
}

void DYNController::SetShape(Shape shape, const Vector3& sizes)
{
    DestroyBodyAndJoints();
    m_shape = shape;
    Store(m_sizes, sizes, kChangeBody);
}

void DYNController::CreateSphereBody(float radius)
{
    if (m_shape != Shape::Sphere || m_sizes.x != radius)
        SetShape(Shape::Sphere, {std::fabs(radius), m_sizes.y, m_sizes.z});
}

void DYNController::CreateBoxBody(const Vector3& sizes)
{
    if (m_shape != Shape::Box || m_sizes != sizes)
        SetShape(Shape::Box, Absolute(sizes));
}

void DYNController::CreateCapsuleBody(float radius, float length, uint8_t axis)
{
    const Vector3 sizes(radius, length, float(axis));
    if (m_shape != Shape::Capsule || m_sizes != sizes)
        SetShape(Shape::Capsule, {std::fabs(radius), std::fabs(length), float(axis)});
}

void DYNController::CreateCompositeBody()
{
    if (m_shape == Shape::Composite)
        return;
    DestroyBodyAndJoints();
    m_shape = Shape::Composite;
}

bool DYNController::AddPart(Shape kind, const Vector3& sizes, const Vector3& offset)
{
    return m_shape == Shape::Composite && m_parts.Add({0, kind, sizes, offset}) != kNoIndex;
}

bool DYNController::AddCompositeBodySphereGeometry(const Vector3& offset, float radius)
{
    return AddPart(Shape::Sphere, {std::fabs(radius), 1.0f, 1.0f}, offset);
}

bool DYNController::AddCompositeBodyBoxGeometry(const Vector3& offset, const Vector3& sizes)
{
    return AddPart(Shape::Box, Absolute(sizes), offset);
}

bool DYNController::AddCompositeBodyCapsuleGeometry(const Vector3& offset, float radius, float length, uint8_t axis)
{
    return AddPart(Shape::Capsule, {std::fabs(radius), std::fabs(length), float(axis)}, offset);
}

bool DYNController::FinalizeCompositeBody()
{
    if (m_shape != Shape::Composite || m_parts.IsEmpty())
        return false;
    m_changes |= kChangeBody;
    return true;
}

void DYNController::SetMass(float mass)
{
    Store(m_mass, NotNegative(mass), kChangeMass);
}

void DYNController::SetFriction(float friction)
{
    Store(m_friction, NotNegative(friction), kChangeFriction);
}

void DYNController::SetSoftness(float softness)
{
    Store(m_softness, NotNegative(softness), kChangeSoftness);
}

void DYNController::SetBounce(float bounce)
{
    Store(m_bounce, NotNegative(bounce), kChangeBounce);
}

void DYNController::SetBounceThreshold(float threshold)
{
    Store(m_bounceThreshold, NotNegative(threshold), kChangeBounceThreshold);
}

void DYNController::SetLinearDamping(const Vector3& damping)
{
    Store(m_linearDamping, NotNegative(damping), kChangeLinearDamping);
}

void DYNController::SetAngularDamping(const Vector3& damping)
{
    Store(m_angularDamping, NotNegative(damping), kChangeAngularDamping);
}

void DYNController::SetLinearSpeedLimit(float limit)
{
    Store(m_linearSpeedLimit, NotNegative(limit), kChangeLinearSpeedLimit);
}

void DYNController::SetAngularSpeedLimit(float limit)
{
    Store(m_angularSpeedLimit, NotNegative(limit), kChangeAngularSpeedLimit);
}

void DYNController::SetOffset(const Vector3& offset)
{
    m_offset = offset;
}

void DYNController::SetGuardBox(const Box& box)
{
    Store(m_guardBox, box, kChangeGuardBox);
}

void DYNController::SetAutoIdleLinearThreshold(float threshold)
{
    Store(m_autoIdleLinearThreshold, threshold, kChangeAutoIdleLinearThreshold);
}

void DYNController::SetAutoIdleAngularThreshold(float threshold)
{
    Store(m_autoIdleAngularThreshold, threshold, kChangeAutoIdleAngularThreshold);
}

void DYNController::SetAutoIdleTime(float seconds)
{
    Store(m_autoIdleTime, seconds, kChangeAutoIdleTime);
}

void DYNController::AddForce(const Vector3& force)
{
    m_force += force;
}

void DYNController::AddTorque(const Vector3& torque)
{
    m_torque += torque;
}

void DYNController::AddLinearImpulse(const Vector3& impulse)
{
    m_linearImpulse += impulse;
}

void DYNController::AddAngularImpulse(const Vector3& impulse)
{
    m_angularImpulse += impulse;
}

void DYNController::SetLinearVelocity(const Vector3& velocity)
{
    Store(m_linearVelocity, velocity, kChangeLinearVelocity);
}

void DYNController::SetAngularVelocity(const Vector3& velocity)
{
    Store(m_angularVelocity, velocity, kChangeAngularVelocity);
}

void DYNController::AddContact(const Contact& contact)
{
    m_contacts.Add(contact);
    m_timeSinceLastCollision = 0.0f;
}

} // namespace Corvane::EngineCore
