// Gives an object a rigid body in its scene's dynamics world: the description of the body, its settings, forces and
// joints, and the exchange with the physics library in every step.
//
// Owned by its object. It owns its body, the body's geometries and its joints; a joint only points at its other
// object, which tells the controller when it goes. The scene's SceneDynamicsManager builds and steps the body. Main
// thread only.
#pragma once

#include "EngineCore/HighLevel/Dynamics/ODEHandles.h"
#include "EngineCore/HighLevel/Object/ObjectController.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"

#include <array>

namespace Corvane::EngineCore {

class SceneDynamicsManager;

class DYNController final : public ObjectController {
public:
    static constexpr ObjectControllerType kType = ObjectControllerType::Dynamics;

    // Files and scripts see these values.
    enum class Shape : uint8_t { None, Sphere, Box, Capsule, Composite };
    enum class Option : uint16_t {
        Dynamics = 0x2,   // the body moves and forces act on it
        Collisions = 0x4, // its geometries collide
        Rotations = 0x8,
        GuardBox = 0x10,
        Gravity = 0x20,
        AutoIdle = 0x40,
        Idle = 0x80, // also follows the library after every step
    };
    using Options = Flags<Option>;
    enum class JointKind : uint8_t { None, Ball, Hinge, Hinge2, Slider, Universal };

    // Bits of the change mask: the settings that the next stepping frame pushes into the body.
    enum ChangeBit : uint32_t {
        kChangeMass = 1u << 0,
        kChangeFriction = 1u << 1,
        kChangeSoftness = 1u << 2,
        kChangeBounce = 1u << 3,
        kChangeBounceThreshold = 1u << 4,
        kChangeLinearDamping = 1u << 5,
        kChangeAngularDamping = 1u << 6,
        kChangeLinearSpeedLimit = 1u << 7,
        kChangeLinearVelocity = 1u << 8,
        kChangeAngularSpeedLimit = 1u << 9,
        kChangeAngularVelocity = 1u << 10,
        kChangeGuardBox = 1u << 11,
        kChangeDynamics = 1u << 12,
        kChangeCollisions = 1u << 13,
        kChangeRotations = 1u << 14,
        kChangeGuardBoxOption = 1u << 15,
        kChangeGravity = 1u << 16,
        kChangeAutoIdle = 1u << 17,
        kChangeAutoIdleLinearThreshold = 1u << 18,
        kChangeAutoIdleAngularThreshold = 1u << 19,
        kChangeAutoIdleTime = 1u << 20,
        kChangeIdle = 1u << 21,
        kChangeBody = 1u << 22,   // build the body
        kChangeJoints = 1u << 23, // build the joints that have none yet
        kChangeSettings = 0xFFFFFFFFu & ~(kChangeBody | kChangeJoints),
    };

    // One part of a composite body. The value is only kept for files.
    struct Geom {
        uint16_t value = 0;
        Shape kind = Shape::None; // sphere, box or capsule
        Vector3 sizes;            // as for the body
        Vector3 offset;           // of the part's centre, in the body's frame
    };

    // In world space, of the last step.
    struct Contact {
        Vector3 position;
        Vector3 normal;
    };

    // Which value of a joint's record a setter writes, and how it is bounded.
    enum class Bound : uint8_t { None, Angle, Unit, NotNegative };
    struct JointField {
        JointKind kind;
        uint8_t index;
        Bound bound = Bound::None;
    };

    // Vectors are in the owning object's local space, angles in radians.
    struct Joint {
        JointKind kind = JointKind::None;
        bool changed = true;
        Object* other = nullptr;  // null for the fixed world
        dxJoint* joint = nullptr; // owned; null until built
        std::array<float, 17> values{};

        Vector3 GetVector(uint32_t index) const { return {values[index], values[index + 1], values[index + 2]}; }
        void SetVector(uint32_t index, const Vector3& v)
        {
            values[index] = v.x, values[index + 1] = v.y, values[index + 2] = v.z;
        }
    };

    // Where each kind keeps its values.
    struct JointLayout {
        static constexpr uint8_t kAnchor = 0; // all but the slider
        static constexpr uint8_t kAxis = 0;   // the slider's
        static constexpr uint8_t kAxis1 = 3;  // hinge, hinge-2, universal
        static constexpr uint8_t kAxis2 = 6;  // hinge-2, universal
        static constexpr uint8_t kHingeLowStop = 6, kHingeHighStop = 7, kHingeStopERP = 8, kHingeStopCFM = 9;
        static constexpr uint8_t kSuspensionERP = 9, kSuspensionCFM = 10, kHinge2LowStop = 11, kHinge2HighStop = 12,
                                 kHinge2StopERP = 13, kHinge2StopCFM = 14, kMotorSpeed = 15, kMotorForce = 16;
        static constexpr uint8_t kUniversalLowStop1 = 9, kUniversalHighStop1 = 10, kUniversalStopERP1 = 11,
                                 kUniversalStopCFM1 = 12, kUniversalLowStop2 = 13, kUniversalHighStop2 = 14,
                                 kUniversalStopERP2 = 15, kUniversalStopCFM2 = 16;
    };

    static constexpr float kImmovableMass = 3.4028235e38f; // the largest float
    static constexpr float kNoLinearSpeedLimit = 9999.0f;  // and above

    explicit DYNController(Object& object);
    ~DYNController() override;

    // Shape. A new shape drops the body and every joint, and asks for a rebuild.
    Shape GetShape() const { return m_shape; }
    const Vector3& GetSizes() const { return m_sizes; }
    void CreateSphereBody(float radius);
    void CreateBoxBody(const Vector3& sizes);
    void CreateCapsuleBody(float radius, float length, uint8_t axis);
    // Parts are added in between, and the body is built once it is finalised.
    void CreateCompositeBody();
    bool AddCompositeBodySphereGeometry(const Vector3& offset, float radius);
    bool AddCompositeBodyBoxGeometry(const Vector3& offset, const Vector3& sizes);
    bool AddCompositeBodyCapsuleGeometry(const Vector3& offset, float radius, float length, uint8_t axis);
    bool FinalizeCompositeBody();
    std::span<const Geom> GetCompositeParts() const { return m_parts; }
    const Vector3& GetCompositeCentre() const { return m_compositeCentre; }

    // Parameters. A negative mass, coefficient, threshold or limit is stored as 0; values that are not finite are
    // ignored.
    float GetMass() const { return m_mass; }
    void SetMass(float mass);
    float GetFriction() const { return m_friction; }
    void SetFriction(float friction);
    float GetSoftness() const { return m_softness; }
    void SetSoftness(float softness);
    float GetBounce() const { return m_bounce; }
    void SetBounce(float bounce);
    float GetBounceThreshold() const { return m_bounceThreshold; }
    void SetBounceThreshold(float threshold);
    // Of the velocity, per axis and second.
    const Vector3& GetLinearDamping() const { return m_linearDamping; }
    void SetLinearDamping(const Vector3& damping);
    const Vector3& GetAngularDamping() const { return m_angularDamping; }
    void SetAngularDamping(const Vector3& damping);
    float GetLinearSpeedLimit() const { return m_linearSpeedLimit; }
    void SetLinearSpeedLimit(float limit);
    float GetAngularSpeedLimit() const { return m_angularSpeedLimit; } // radians per second
    void SetAngularSpeedLimit(float limit);
    // The body's centre in the object's local space, turned but not scaled with it.
    const Vector3& GetOffset() const { return m_offset; }
    void SetOffset(const Vector3& offset);
    const Box& GetGuardBox() const { return m_guardBox; }
    // The corners are not compared.
    void SetGuardBox(const Box& box);
    float GetAutoIdleLinearThreshold() const { return m_autoIdleLinearThreshold; }
    void SetAutoIdleLinearThreshold(float threshold);
    float GetAutoIdleAngularThreshold() const { return m_autoIdleAngularThreshold; }
    void SetAutoIdleAngularThreshold(float threshold);
    float GetAutoIdleTime() const { return m_autoIdleTime; }
    void SetAutoIdleTime(float seconds);

    Options GetOptions() const { return m_options; }
    bool HasOption(Option option) const { return m_options.Has(option); }
    void EnableDynamics(bool enable) { SetOption(Option::Dynamics, enable, kChangeDynamics); }
    void EnableCollisions(bool enable) { SetOption(Option::Collisions, enable, kChangeCollisions); }
    void EnableRotations(bool enable) { SetOption(Option::Rotations, enable, kChangeRotations); }
    void EnableGuardBox(bool enable) { SetOption(Option::GuardBox, enable, kChangeGuardBoxOption); }
    void EnableGravity(bool enable) { SetOption(Option::Gravity, enable, kChangeGravity); }
    void EnableAutoIdle(bool enable) { SetOption(Option::AutoIdle, enable, kChangeAutoIdle); }
    void SetIdle(bool idle) { SetOption(Option::Idle, idle, kChangeIdle); }
    bool IsIdle() const { return HasOption(Option::Idle); }

    // Forces in world space. Forces and torques act in every step of the next stepping frame, impulses in the next
    // step only.
    void AddForce(const Vector3& force);
    void AddTorque(const Vector3& torque);
    void AddLinearImpulse(const Vector3& impulse);
    void AddAngularImpulse(const Vector3& impulse);
    // In world space, as of the last step.
    const Vector3& GetLinearVelocity() const { return m_linearVelocity; }
    void SetLinearVelocity(const Vector3& velocity);
    const Vector3& GetAngularVelocity() const { return m_angularVelocity; }
    void SetAngularVelocity(const Vector3& velocity);

    float GetTimeSinceLastCollision() const { return m_timeSinceLastCollision; }
    std::span<const Contact> GetContacts() const { return m_contacts; }

    uint32_t GetChangeMask() const { return m_changes; }
    bool HasBody() const { return m_body != nullptr; }

    // Joints, by the CRC-32 of their names. Creation needs a shape and a free identifier.
    bool CreateBallJoint(uint32_t id, Object* other) { return CreateJoint(id, JointKind::Ball, other); }
    bool CreateHingeJoint(uint32_t id, Object* other) { return CreateJoint(id, JointKind::Hinge, other); }
    bool CreateHinge2Joint(uint32_t id, Object* other) { return CreateJoint(id, JointKind::Hinge2, other); }
    bool CreateSliderJoint(uint32_t id, Object* other) { return CreateJoint(id, JointKind::Slider, other); }
    bool CreateUniversalJoint(uint32_t id, Object* other) { return CreateJoint(id, JointKind::Universal, other); }
    void DestroyJoint(uint32_t id);
    void DestroyAllJoints();
    const Joint* GetJoint(uint32_t id) const { return m_joints.Get(id); }
    const IntegerHashTable<Joint>& GetJoints() const { return m_joints; }
    // Both change nothing unless the joint exists and is of the field's kind. Vectors are in local space; anchors and
    // axes count only until the joint is built.
    Joint* SetJointValue(uint32_t id, JointField field, float value);
    Joint* SetJointVector(uint32_t id, JointField field, const Vector3& vector);

    // The object that a joint leads to is going: its joints with it go too.
    static void OnJointPeerDestroyed(Object& other);

    // The world's side. It calls these in this order in every stepping frame (SceneDynamicsManager).
    bool BuildBody(SceneDynamicsManager& world);
    void BuildJoints(SceneDynamicsManager& world);
    void ApplyChanges();
    // Before each collision pass.
    void ApplyForces(float step);
    void UpdateFromBody(float step);
    void FinishFrame(float alpha);
    void AddContact(const Contact& contact);
    // The body and the geometries, and every physics joint that holds the body.
    void DestroyBody(bool withJoints, bool withParts);
    void DestroyBodyAndJoints() { DestroyBody(true, true); }

    bool Load(File& file, uint8_t version) override;
    bool Save(File& file) override;
    bool Copy(const ObjectController& source) override;
    void Reinit() override;

private:
    void SetOption(Option option, bool on, uint32_t change);
    template <typename T>
    void Store(T& field, const T& value, uint32_t change)
    {
        field = value;
        m_changes |= change;
    }
    void SetShape(Shape shape, const Vector3& sizes);
    bool AddPart(Shape kind, const Vector3& sizes, const Vector3& offset);
    bool CreateJoint(uint32_t id, JointKind kind, Object* other);
    void SetJointDefaults(Joint& joint) const;
    Joint* FindJoint(uint32_t id, JointKind kind);
    void BuildJoint(Joint& joint);
    void PushJointParameters(const Joint& joint) const;
    void RefreshWheelAxes() const;
    void UnbuildJoint(Joint& joint);
    // Every physics joint that involves this body, the other controllers' included.
    void UnbuildJointsOfBody();
    void Forget(Object& other);

    // Placement of the body from the object, and back.
    Vector3 GetBodyOffset() const;
    Vector3 GetBodyPoint() const;
    void PlaceBody();
    void SyncBodyWithObject();
    void CaptureBodyState();
    void RestoreCapturedState();
    void KeepWithinLimits();

    uint32_t m_changes = kChangeSettings;
    Options m_options = {Option::Rotations, Option::Gravity};
    Shape m_shape = Shape::None;
    float m_autoIdleLinearThreshold = 0.01f;
    float m_autoIdleAngularThreshold = 0.01f;
    float m_autoIdleTime = 0.1f;
    float m_mass = 75.0f;
    float m_friction = 1.0f;
    float m_softness = 1e-5f;
    float m_bounce = 0.0f;
    float m_bounceThreshold = 0.0f;
    Vector3 m_linearDamping = Vector3::One() * 0.01f;
    Vector3 m_angularDamping = Vector3::One() * 0.01f;
    Vector3 m_sizes = Vector3::One();
    Vector3 m_linearImpulse;
    Vector3 m_angularImpulse;
    Vector3 m_force;
    Vector3 m_torque;
    Vector3 m_linearVelocity;
    Vector3 m_angularVelocity;
    float m_linearSpeedLimit = kNoLinearSpeedLimit;
    float m_angularSpeedLimit = 999.0f;
    // Object states: before the last step, after it, and as last written into the object.
    Vector3 m_previousPosition, m_currentPosition, m_interpolatedPosition;
    Quaternion m_previousRotation, m_currentRotation, m_interpolatedRotation;
    Box m_guardBox = {Vector3::One() * -9999.0f, Vector3::One() * 9999.0f};
    Vector3 m_offset;
    IntegerHashTable<Joint> m_joints;
    Array<Geom> m_parts;
    Vector3 m_compositeCentre;
    Array<Contact> m_contacts;
    float m_timeSinceLastCollision = 0.0f;

    ODE::Body m_body;
    SceneDynamicsManager* m_world = nullptr; // that of the body
};

} // namespace Corvane::EngineCore
