// What the `dynamics` package does with an object's body: its shape, settings, forces and contacts. The package only
// writes the controller; the scene's next physics step hands it to the library.
#pragma once

#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<DYNController> : PartTarget<DYNController, Object> {
    static DYNController* Of(Object& object) { return object.GetController<DYNController>(); }
};

namespace ScriptDynamics {

// Forces, velocities and their kind follow only the object's turn.
inline constexpr TransformParts kTurnOnly = {.translate = false, .scale = false, .shear = false};

inline Vector3 ToGlobal(const DYNController& body, const Vector3& v, Space space)
{
    const Transform& transform = body.GetObject().GetTransform();
    switch (space) {
    case Space::Parent: return transform.ParentToGlobal(v, kTurnOnly);
    case Space::Local: return transform.LocalToGlobal(v, kTurnOnly);
    default: return v;
    }
}

inline Vector3 FromGlobal(const DYNController& body, const Vector3& v, Space space)
{
    const Transform& transform = body.GetObject().GetTransform();
    switch (space) {
    case Space::Parent: return transform.GlobalToParent(v, kTurnOnly);
    case Space::Local: return transform.GlobalToLocal(v, kTurnOnly);
    default: return v;
    }
}

// The shape rows give an object its controller first; only an object that cannot have one answers false.
template <auto Create, class... Arguments>
bool CreateBody(Object& object, Arguments... arguments)
{
    if (!object.CreateDYNController())
        return false;
    (object.GetController<DYNController>()->*Create)(arguments...);
    return true;
}

inline bool CreateSphereBody(Object& object, float radius)
{
    return CreateBody<&DYNController::CreateSphereBody>(object, radius);
}

inline bool CreateBoxBody(Object& object, Vector3 sizes)
{
    return CreateBody<&DYNController::CreateBoxBody, const Vector3&>(object, sizes);
}

inline bool CreateCapsuleBody(Object& object, float radius, float length, uint32_t axis)
{
    return CreateBody<&DYNController::CreateCapsuleBody>(object, radius, length, uint8_t(axis));
}

inline bool CreateCompositeBody(Object& object)
{
    return CreateBody<&DYNController::CreateCompositeBody>(object);
}

inline bool AddSphereGeometry(DYNController& body, float radius, Vector3 offset)
{
    return body.AddCompositeBodySphereGeometry(offset, radius);
}

inline bool AddBoxGeometry(DYNController& body, Vector3 sizes, Vector3 offset)
{
    return body.AddCompositeBodyBoxGeometry(offset, sizes);
}

inline bool AddCapsuleGeometry(DYNController& body, float radius, float length, uint32_t axis, Vector3 offset)
{
    return body.AddCompositeBodyCapsuleGeometry(offset, radius, length, uint8_t(axis));
}

inline void DestroyBody(Object& object)
{
    if (object.HasController(ObjectControllerType::Dynamics))
        object.DestroyDYNController();
}

inline std::optional<uint32_t> GetBodyType(const DYNController& body)
{
    const auto shape = body.GetShape();
    return shape != DYNController::Shape::None ? std::optional(uint32_t(shape)) : std::nullopt;
}

template <void (DYNController::*Set)(const Vector3&)>
void SetOnEveryAxis(DYNController& body, float value)
{
    (body.*Set)({value, value, value});
}

template <void (DYNController::*Add)(const Vector3&)>
void AddInSpace(DYNController& body, Vector3 v, Space space)
{
    (body.*Add)(ToGlobal(body, v, space));
}

template <const Vector3& (DYNController::*Get)() const>
Vector3 GetInSpace(const DYNController& body, Space space)
{
    return FromGlobal(body, (body.*Get)(), space);
}

inline float GetLinearSpeed(const DYNController& body)
{
    return body.GetLinearVelocity().Length();
}

inline void SetGuardBox(DYNController& body, Vector3 min, Vector3 max)
{
    body.SetGuardBox({min, max});
}

inline uint32_t GetContactCount(const DYNController& body)
{
    return uint32_t(body.GetContacts().size());
}

template <Vector3 DYNController::Contact::*Field>
std::optional<Vector3> GetContactAt(const DYNController& body, uint32_t index)
{
    const auto contacts = body.GetContacts();
    return index < contacts.size() ? std::optional(contacts[index].*Field) : std::nullopt;
}

} // namespace ScriptDynamics
} // namespace Corvane::EngineCore
