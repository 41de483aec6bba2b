#include "EngineCore/LowLevel/Core/Math/Transform.h"

// A rotation r carries local vectors into parent space as r.Reversed().TransformVector(v), and `outer * inner` is the
// rotation of a transform that is turned by `inner` within a parent that is turned by `outer`.

namespace Corvane::EngineCore {

void Transform::SetParent(Transform* parent, bool keepGlobal)
{
    if (parent == m_parent)
        return;
    if (keepGlobal)
        MoveIntoGlobalSpace();
    m_parent = parent;
    m_flags = (parent ? m_flags | kHasParent : m_flags & ~kHasParent) | kOutOfDate;
    if (keepGlobal) {
        if (parent)
            MoveIntoSpaceOfParent();
        // The values were rewritten in place.
        m_flags |= kHasTranslation | kHasRotation | kHasScale | kHasShear;
        RefreshValueFlags();
    }
}

void Transform::MoveIntoGlobalSpace()
{
    if (!IsUpToDate())
        Update();
    if (m_parent)
        m_globalMatrix.Decompose(m_translation, m_rotation, m_scale, m_shear);
}

// Takes out of the values what the global matrix takes from the parent. With the parent's whole matrix, that is all
// of it, except for a position that is not both turned and scaled with the parent: the global position replaces it.
void Transform::MoveIntoSpaceOfParent()
{
    const bool wholeMatrix = HasFlag(kInheritsScale);
    if (wholeMatrix && HasFlag(kTranslationAffectedByParentRotation) && HasFlag(kTranslationAffectedByParentScale))
        m_translation = GlobalToParent(m_translation);
    else
        SetTranslation(m_translation, Space::Global);
    if (!wholeMatrix) {
        SetRotation(m_rotation, Space::Global);
        return;
    }
    constexpr TransformParts kShapeOnly = {.translate = false, .rotate = false};
    m_rotation = m_parent->GlobalToLocal(m_rotation);
    m_scale = GlobalToParent(m_scale, kShapeOnly);
    m_shear = GlobalToParent(m_shear, kShapeOnly);
}

// The rest of Update: a transform with a parent, or a root that has not changed since the last.
void Transform::UpdateWithParent()
{
    if (m_parent) {
        if (!m_parent->IsUpToDate())
            m_parent->Update();
        m_parentRevision = m_parent->m_revision;
    }

    // A transform that was changed is taken to have moved, so its matrix needs no comparing.
    if (HasFlag(kOutOfDate)) {
        ComputeGlobalMatrix(m_globalMatrix);
    } else {
        Matrix44 matrix;
        ComputeGlobalMatrix(matrix);
        if (matrix == m_globalMatrix)
            return;
        m_globalMatrix = matrix;
    }
    m_inverseIsStale = true;
    ++m_revision;
    m_flags &= ~kOutOfDate;
}

void Transform::ComputeGlobalMatrix(Matrix44& matrix) const
{
    if (!Follows(kInheritsScale)) {
        matrix.Set(GetTranslation(Space::Global), GetRotation(Space::Global), m_scale, m_shear);
        return;
    }
    ComposeOwnMatrix(matrix);
    matrix = matrix * m_parent->m_globalMatrix;
    if (!HasFlag(kTranslationAffectedByParentRotation) || !HasFlag(kTranslationAffectedByParentScale))
        matrix.SetTranslation(GetTranslation(Space::Global));
}

const Matrix44& Transform::GetInverseGlobalMatrix() const
{
    if (m_inverseIsStale) {
        m_inverseGlobalMatrix.SetInverse(m_globalMatrix);
        m_inverseIsStale = false;
    }
    return m_inverseGlobalMatrix;
}

bool Transform::HasTranslation(Space space) const
{
    if (space == Space::Global)
        return !GetTranslation(space).IsZero();
    return space == Space::Parent && HasFlag(kHasTranslation);
}

bool Transform::HasRotation(Space space) const
{
    if (space == Space::Global)
        return !GetRotation(space).IsNeutral();
    return space == Space::Parent && HasFlag(kHasRotation);
}

Vector3 Transform::GetTranslation(Space space) const
{
    if (space == Space::Global && Follows(kInheritsTranslation))
        return m_parent->LocalToGlobal(m_translation, PartsThatMoveThePosition());
    return space == Space::Local ? Vector3() : m_translation;
}

Quaternion Transform::GetRotation(Space space) const
{
    if (space == Space::Global)
        return InheritRotation(m_rotation);
    return space == Space::Local ? Quaternion() : m_rotation;
}

float Transform::GetUniformScale() const
{
    const float own = (m_scale.y + m_scale.x + m_scale.z) * (1.0f / 3.0f);
    return Follows(kInheritsScale) ? own * m_parent->GetUniformScale() : own;
}

Vector3 Transform::GetAxis(const Vector3& axis, Space space) const
{
    if (space == Space::Global && m_parent)
        return LocalToGlobal(axis, TransformParts::Direction());
    return space != Space::Local && HasFlag(kHasRotation) ? m_rotation.Reversed().TransformVector(axis) : axis;
}

void Transform::SetTranslation(const Vector3& translation, Space space)
{
    if (space == Space::Local) {
        Translate(translation, space);
        return;
    }
    // The inverse of how the global position is inherited, so that it reads back as it was set.
    m_translation = space == Space::Global && Follows(kInheritsTranslation)
                        ? GlobalToParent(translation, PartsThatMoveThePosition())
                        : translation;
    Touch(kHasTranslation);
}

void Transform::SetRotation(const Quaternion& rotation, Space space)
{
    if (space == Space::Local) {
        Rotate(rotation, space);
        return;
    }
    m_rotation = space == Space::Global ? DisinheritRotation(rotation) : rotation;
    Touch(kHasRotation);
}

void Transform::SetScale(const Vector3& scale)
{
    m_scale = scale;
    Touch(kHasScale);
}

void Transform::SetShear(const Vector3& shear)
{
    m_shear = shear;
    Touch(kHasShear);
}

void Transform::Translate(const Vector3& offset, Space space)
{
    TransformParts parts = PartsThatMoveThePosition();
    parts.translate = false;
    switch (space) {
    case Space::Global: m_translation += GlobalToParent(offset, parts); break;
    case Space::Parent: m_translation += offset; break;
    case Space::Local: m_translation += m_rotation.Conjugate().TransformVector(offset); break;
    }
    Touch(kHasTranslation);
}

// Scripts turn objects in their own or their parent's space in every frame, which needs no call.
void Transform::Rotate(const Quaternion& rotation, Space space)
{
    switch (space) {
    case Space::Global: RotateGlobally(rotation); return;
    case Space::Parent: m_rotation = rotation * m_rotation; break;
    case Space::Local: m_rotation = m_rotation * rotation; break;
    }
    Touch(kHasRotation);
}

[[gnu::noinline]] void Transform::RotateGlobally(const Quaternion& rotation)
{
    m_rotation = DisinheritRotation(rotation * InheritRotation(m_rotation));
    Touch(kHasRotation);
}

void Transform::InterpolateTranslation(const Vector3& from, const Vector3& to, Space space, float factor)
{
    SetTranslation(Math::Lerp(from, to, Math::Clamp01(factor)), space);
}

void Transform::InterpolateRotation(const Quaternion& from, const Quaternion& to, Space space, float factor)
{
    SetRotation(Quaternion::FromSlerp(from, to, Math::Clamp01(factor)), space);
}

void Transform::RotateAround(const Vector3& point, const Quaternion& rotation, Space space)
{
    const auto seenFrom = [&](const Quaternion& frame) { return frame * rotation * frame.Reversed(); };
    Quaternion turn = rotation;
    if (space == Space::Local)
        turn = seenFrom(m_rotation);
    else if (space == Space::Global && m_parent)
        turn = seenFrom(m_parent->GetRotation(Space::Global));
    SetTranslation(point + turn.TransformVector(m_translation - point), Space::Parent);
}

void Transform::RotateAround(const Vector3& point, float angleX, float angleY, float angleZ, Space space)
{
    RotateAround(point, Quaternion::FromEulerAngles(angleX, angleY, angleZ), space);
}

void Transform::LookAt(Vector3 target, Vector3 up, float factor, Space space)
{
    if (space == Space::Parent) {
        target = ParentToGlobal(target);
        up = ParentToGlobal(up, TransformParts::Direction());
    } else if (space == Space::Local) {
        target = LocalToGlobal(target);
        up = LocalToGlobal(up, TransformParts::Direction());
    }
    const Vector3 position = GetTranslation(Space::Global);
    if (target == position || up.IsZero() || factor < 0.0f)
        return;

    const Vector3 forward = (target - position).Normalized();
    const Vector3 side = forward.CrossProduct(up.Normalized()).Normalized();
    Quaternion rotation = Quaternion::FromAxes(side, side.CrossProduct(forward).Normalized(), -forward);
    rotation.Normalize(); // along the up vector two of the axes vanish, which leaves it short
    if (factor < 1.0f)
        rotation.Slerp(GetRotation(Space::Global), rotation, factor);
    SetRotation(rotation, Space::Global);
}

} // namespace Corvane::EngineCore
