#include "EngineCore/LowLevel/Core/Math/Transform.h"

namespace Corvane::EngineCore {

TransformParts Transform::PartsThatMoveThePosition() const
{
    return {.rotate = HasFlag(kTranslationAffectedByParentRotation),
            .scale = HasFlag(kTranslationAffectedByParentScale)};
}

Vector3 Transform::LocalToParent(Vector3 v, TransformParts parts) const
{
    if (!v.IsZero()) {
        if (parts.scale && HasFlag(kHasScale))
            v *= m_scale;
        if (parts.shear && HasFlag(kHasShear)) {
            v.x += v.y * m_shear.x + v.z * m_shear.y;
            v.y += v.z * m_shear.z;
        }
        if (parts.rotate && HasFlag(kHasRotation))
            v = m_rotation.Reversed().TransformVector(v);
    }
    return parts.translate && HasFlag(kHasTranslation) ? v + m_translation : v;
}

Vector3 Transform::ParentToLocal(Vector3 v, TransformParts parts) const
{
    if (parts.translate && HasFlag(kHasTranslation))
        v -= m_translation;
    if (v.IsZero())
        return v;
    if (parts.rotate && HasFlag(kHasRotation))
        v = m_rotation.TransformVector(v);
    if (parts.scale && HasFlag(kHasScale))
        v = {Math::DivideOrZero(v.x, m_scale.x), Math::DivideOrZero(v.y, m_scale.y),
             Math::DivideOrZero(v.z, m_scale.z)};
    return v;
}

// The position and the offset from it follow the parent by different flags, so they are carried up apart.
Vector3 Transform::LocalToGlobal(Vector3 v, TransformParts parts) const
{
    if (!m_parent)
        return LocalToParent(v, parts);

    const bool carryPosition = parts.translate && HasFlag(kInheritsTranslation);
    if (carryPosition)
        parts.translate = false;
    v = LocalToParent(v, parts);
    if (HasFlag(kInheritsRotation)) {
        parts.translate = false;
        parts.scale = parts.scale && HasFlag(kInheritsScale);
        v = m_parent->LocalToGlobal(v, parts);
    }
    return carryPosition ? v + GetTranslation(Space::Global) : v;
}

Vector3 Transform::GlobalToLocal(Vector3 v, TransformParts parts) const
{
    if (!m_parent || HasFlag(kInheritsScale))
        return ParentToLocal(GlobalToParent(v, parts), parts);

    if (parts.translate && HasFlag(kInheritsTranslation)) {
        v -= GetTranslation(Space::Global);
        parts.translate = false;
    }
    if (HasFlag(kInheritsRotation))
        v = m_parent->GlobalToLocal(v, {.translate = false, .rotate = parts.rotate, .scale = false});
    return ParentToLocal(v, parts);
}

Vector3 Transform::ParentToGlobal(const Vector3& v, TransformParts parts) const
{
    return m_parent ? m_parent->LocalToGlobal(v, parts) : v;
}

Vector3 Transform::GlobalToParent(const Vector3& v, TransformParts parts) const
{
    return m_parent ? m_parent->GlobalToLocal(v, parts) : v;
}

Box Transform::LocalToGlobal(const Box& box) const
{
    const Vector3 first = LocalToGlobal(box.GetCorner(0));
    Box bounds = {first, first};
    for (size_t corner = 1; corner < Box::kCornerCount; ++corner)
        bounds.Extend(LocalToGlobal(box.GetCorner(corner)));
    return bounds;
}

Quaternion Transform::LocalToParent(const Quaternion& q) const
{
    return HasFlag(kHasRotation) ? m_rotation * q : q;
}

Quaternion Transform::ParentToLocal(const Quaternion& q) const
{
    return HasFlag(kHasRotation) ? m_rotation.Reversed() * q : q;
}

Quaternion Transform::LocalToGlobal(const Quaternion& q) const
{
    return InheritRotation(LocalToParent(q));
}

Quaternion Transform::GlobalToLocal(const Quaternion& q) const
{
    return ParentToLocal(DisinheritRotation(q));
}

Quaternion Transform::InheritRotation(const Quaternion& q) const
{
    return Follows(kInheritsRotation) ? m_parent->LocalToGlobal(q) : q;
}

Quaternion Transform::DisinheritRotation(const Quaternion& q) const
{
    return Follows(kInheritsRotation) ? m_parent->GlobalToLocal(q) : q;
}

} // namespace Corvane::EngineCore
