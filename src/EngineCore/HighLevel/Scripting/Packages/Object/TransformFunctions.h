// What the `object` package does with an object's placement. Scripts call these every frame, so they are inline.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

namespace ScriptObject {

// The three ways in which scripts spell a rotation, all in degrees. Objects turn against their quaternion, hence the
// negations. Yaw, pitch and roll have none, so they turn the other way.

struct EulerAngles {
    static constexpr uint32_t kWidth = 3;
    static Quaternion Read(const ScriptCall& call, uint32_t index)
    {
        const Vector3 angles = ScriptType<Vector3>::Read(call, index) * -Math::kDegToRad;
        return Quaternion::FromEulerAngles(angles.x, angles.y, angles.z);
    }
};

struct YawPitchRoll {
    static constexpr uint32_t kWidth = 3;
    static Quaternion Read(const ScriptCall& call, uint32_t index)
    {
        const Vector3 angles = ScriptType<Vector3>::Read(call, index) * Math::kDegToRad;
        return Quaternion::FromYPR(angles.x, angles.y, angles.z);
    }
};

struct AxisAngle {
    static constexpr uint32_t kWidth = 4;
    static Quaternion Read(const ScriptCall& call, uint32_t index)
    {
        const Vector3 axis = ScriptType<Vector3>::Read(call, index);
        return Quaternion::FromAxisAngle(-axis, call.GetNumber(index + 3) * Math::kDegToRad);
    }
};

template <class Spelling>
struct Rotation : Quaternion {};

} // namespace ScriptObject

template <class Spelling>
struct ScriptType<ScriptObject::Rotation<Spelling>> {
    static constexpr uint32_t kWidth = Spelling::kWidth;
    static constexpr ArgumentKind kKind = ArgumentKind::Number;
    static ScriptObject::Rotation<Spelling> Read(const ScriptCall& call, uint32_t index)
    {
        return {Spelling::Read(call, index)};
    }
};

template <>
struct ScriptTarget<Transform> : PartTarget<Transform, Object> {
    static Transform* Of(Object& object) { return &object.GetTransform(); }
};

namespace ScriptObject {

inline void ResetTranslation(Transform& transform, Space space)
{
    transform.SetTranslation({}, space);
}

inline void MatchTranslation(Transform& transform, const Transform& other, Space space)
{
    transform.SetTranslation(other.GetTranslation(space), space);
}

inline void TranslateTo(Transform& transform, Vector3 target, Space space, float factor)
{
    transform.InterpolateTranslation(transform.GetTranslation(space), target, space, factor);
}

inline void InterpolateTranslation(Transform& transform, Vector3 from, ScriptValue /*ignored*/, Vector3 to, Space space,
                                   float factor)
{
    transform.InterpolateTranslation(from, to, space, factor);
}

inline Vector3 GetRotation(const Transform& transform, Space space)
{
    // Subtracted rather than negated, so that no turn prints as "0" and not as "-0".
    return Vector3() - transform.GetRotation(space).GetEulerAngles() * Math::kRadToDeg;
}

inline void MatchRotation(Transform& transform, const Transform& other, Space space)
{
    transform.SetRotation(other.GetRotation(space), space);
}

template <class Spelling>
void SetRotation(Transform& transform, Rotation<Spelling> rotation, Space space)
{
    transform.SetRotation(rotation, space);
}

template <class Spelling>
void Rotate(Transform& transform, Rotation<Spelling> rotation, Space space)
{
    transform.Rotate(rotation, space);
}

template <class Spelling>
void RotateTo(Transform& transform, Rotation<Spelling> target, Space space, float factor)
{
    transform.InterpolateRotation(transform.GetRotation(space), target, space, factor);
}

inline void InterpolateRotation(Transform& transform, Rotation<EulerAngles> from, ScriptValue /*ignored*/,
                                Rotation<EulerAngles> to, Space space, float factor)
{
    transform.InterpolateRotation(from, to, space, factor);
}

inline void RotateAround(Transform& transform, Vector3 pivot, Rotation<EulerAngles> rotation, Space space)
{
    if (space <= Space::Local)
        transform.RotateAround(pivot, rotation, space);
}

inline void LookAtWithUp(Transform& transform, Vector3 target, Vector3 up, Space space, float factor)
{
    transform.LookAt(target, up, factor, space);
}

inline void LookAt(Transform& transform, Vector3 target, Space space, float factor)
{
    transform.LookAt(target, Vector3::UnitY(), factor, space);
}

inline void SetUniformScale(Transform& transform, float scale)
{
    transform.SetScale({scale, scale, scale});
}

// Unchanged when either space is unknown.
inline Vector3 Convert(const Transform& transform, const Vector3& v, Space from, Space to, TransformParts parts)
{
    if (from == to || from > Space::Local || to > Space::Local)
        return v;
    if (from == Space::Global)
        return to == Space::Parent ? transform.GlobalToParent(v, parts) : transform.GlobalToLocal(v, parts);
    if (from == Space::Parent)
        return to == Space::Global ? transform.ParentToGlobal(v, parts) : transform.ParentToLocal(v, parts);
    return to == Space::Global ? transform.LocalToGlobal(v, parts) : transform.LocalToParent(v, parts);
}

inline Vector3 TransformPoint(const Transform* transform, Vector3 point, Space from, Space to)
{
    return transform ? Convert(*transform, point, from, to, TransformParts::Point()) : point;
}

inline Vector3 TransformVector(const Transform* transform, Vector3 vector, Space from, Space to)
{
    return transform ? Convert(*transform, vector, from, to, TransformParts::Direction()) : vector;
}

} // namespace ScriptObject
} // namespace Corvane::EngineCore
