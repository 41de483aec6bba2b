// The placement of an object relative to an optional parent, with its global matrix cached.
//
// Each object holds its own. The parent is not owned and must outlive the link. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Lanes.h"

namespace Corvane::EngineCore {

// Scripts pass these values.
enum class Space : uint8_t { Global, Parent, Local };

// What a conversion between spaces applies to a vector; all of it by default.
struct TransformParts {
    bool translate = true;
    bool rotate = true;
    bool scale = true;
    bool shear = true;

    static constexpr TransformParts Point() { return {}; }
    static constexpr TransformParts Offset() { return {.translate = false}; }
    static constexpr TransformParts Direction() { return {.translate = false, .scale = false}; }
};

class Transform {
public:
    // Files hold this word.
    enum Flag : uint32_t {
        kHasParent = 0x1,
        kOutOfDate = 0x2,
        // Setters raise these four, and `Update` lowers those that turn out to be neutral.
        kHasTranslation = 0x4,
        kHasRotation = 0x8,
        kHasScale = 0x10,
        kHasShear = 0x20,
        // How the transform follows its parent; all set by default.
        kInheritsTranslation = 0x10000,
        kInheritsRotation = 0x20000,
        kInheritsScale = 0x40000, // the parent's whole matrix, shear included
        kTranslationAffectedByParentRotation = 0x80000,
        kTranslationAffectedByParentScale = 0x100000,
        kFollowFlags = 0x1F0000,
    };

    uint32_t GetFlags() const { return m_flags; }
    bool HasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    void SetFollowFlag(Flag flag, bool follow) { SetFollowFlags(follow ? m_flags | flag : m_flags & ~flag); }
    // Takes the five follow flags of the word and ignores the rest.
    void SetFollowFlags(uint32_t flags) { m_flags = (m_flags & ~kFollowFlags) | (flags & kFollowFlags) | kOutOfDate; }

    Transform* GetParent() const { return m_parent; }
    // With `keepGlobal` the values are converted so that the transform stays where it is. The caller rules out cycles.
    void SetParent(Transform* parent, bool keepGlobal);

    // Whether the matrices reflect the values of this transform and of all its ancestors.
    bool IsUpToDate() const
    {
        return !HasFlag(kOutOfDate) &&
               (!m_parent || (m_parentRevision == m_parent->m_revision && m_parent->IsUpToDate()));
    }
    void Invalidate() { m_flags |= kOutOfDate; }
    // Inline, for the update of the scene: most transforms have no parent, and are only updated when changed.
    void Update()
    {
        m_rotation.Normalize();
        RefreshValueFlags();
        if (!m_parent && HasFlag(kOutOfDate)) {
            ComposeOwnMatrix(m_globalMatrix);
            m_inverseIsStale = true;
            ++m_revision;
            m_flags &= ~kOutOfDate;
        } else {
            UpdateWithParent();
        }
    }
    // Both are as of the last `Update`. The inverse is computed when first asked for.
    const Matrix44& GetGlobalMatrix() const { return m_globalMatrix; }
    const Matrix44& GetInverseGlobalMatrix() const;

    bool HasTranslation(Space space) const;
    bool HasRotation(Space space) const;

    // These work from the current values and need no `Update`.
    Vector3 GetTranslation(Space space) const;
    Quaternion GetRotation(Space space) const;
    const Vector3& GetScale() const { return m_scale; }
    const Vector3& GetShear() const { return m_shear; }
    // The mean of the three scales, times the inherited one.
    float GetUniformScale() const;
    Vector3 GetXAxis(Space space) const { return GetAxis(Vector3::UnitX(), space); }
    Vector3 GetYAxis(Space space) const { return GetAxis(Vector3::UnitY(), space); }
    Vector3 GetZAxis(Space space) const { return GetAxis(Vector3::UnitZ(), space); }
    Vector3 GetDirection(Space space) const { return -GetZAxis(space); }

    // In local space, setting is the same as adding.
    void SetTranslation(const Vector3& translation, Space space);
    void SetRotation(const Quaternion& rotation, Space space);
    void ResetRotation(Space space) { SetRotation({}, space); }
    void SetScale(const Vector3& scale);
    void SetShear(const Vector3& shear);
    void Translate(const Vector3& offset, Space space);
    void Rotate(const Quaternion& rotation, Space space);
    void InterpolateTranslation(const Vector3& from, const Vector3& to, Space space, float factor);
    void InterpolateRotation(const Quaternion& from, const Quaternion& to, Space space, float factor);

    // Moves the position on an orbit and keeps the orientation. The space is the rotation's: the point is always in
    // parent space.
    void RotateAround(const Vector3& point, const Quaternion& rotation, Space space);
    void RotateAround(const Vector3& point, float angleX, float angleY, float angleZ, Space space);
    // Turns -Z towards the target, by the given fraction of the way.
    void LookAt(Vector3 target, Vector3 up, float factor, Space space);

    // The conversions towards local space do not undo the shear.
    [[nodiscard]] Vector3 LocalToParent(Vector3 v, TransformParts parts = {}) const;
    [[nodiscard]] Vector3 LocalToGlobal(Vector3 v, TransformParts parts = {}) const;
    [[nodiscard]] Vector3 ParentToLocal(Vector3 v, TransformParts parts = {}) const;
    [[nodiscard]] Vector3 GlobalToLocal(Vector3 v, TransformParts parts = {}) const;
    [[nodiscard]] Vector3 ParentToGlobal(const Vector3& v, TransformParts parts = {}) const;
    [[nodiscard]] Vector3 GlobalToParent(const Vector3& v, TransformParts parts = {}) const;

    // The bounds of the eight converted corners.
    [[nodiscard]] Box LocalToGlobal(const Box& box) const;

    [[nodiscard]] Quaternion LocalToParent(const Quaternion& q) const;
    [[nodiscard]] Quaternion LocalToGlobal(const Quaternion& q) const;
    [[nodiscard]] Quaternion ParentToLocal(const Quaternion& q) const;
    [[nodiscard]] Quaternion GlobalToLocal(const Quaternion& q) const;

private:
    // A scale this close to 1 is left out of conversions.
    static constexpr float kScaleTolerance = 0.001f;

    bool Follows(Flag flag) const { return m_parent && HasFlag(flag); }
    void Touch(Flag changed) { m_flags |= changed | kOutOfDate; }
    // Every change of a value raises its flag, so a lowered one is still right and only the raised ones need a look.
    void RefreshValueFlags()
    {
        const auto lowerIf = [this](Flag flag, auto isNeutral) {
            if (HasFlag(flag) && isNeutral())
                m_flags &= ~flag;
        };
        lowerIf(kHasTranslation, [this] { return m_translation.IsZero(); });
        lowerIf(kHasRotation, [this] { return m_rotation.IsNeutral(); });
        lowerIf(kHasScale, [this] { return m_scale.IsEqualTo(Vector3::One(), kScaleTolerance); });
        lowerIf(kHasShear, [this] { return m_shear.IsZero(); });
    }
    // Matrix44::Set, whose tests of the rotation and the shear the value flags have already answered.
    void ComposeOwnMatrix(Matrix44& matrix) const
    {
        if (HasFlag(kHasRotation))
            Lanes::SetRotated(matrix, m_translation, m_rotation);
        else
            matrix = Matrix44::CreateTranslation(m_translation);
        if (HasFlag(kHasShear))
            matrix.Shear(m_shear);
        if (m_scale != Vector3::One())
            matrix.Scale(m_scale);
    }
    void UpdateWithParent();
    void ComputeGlobalMatrix(Matrix44& matrix) const;
    void MoveIntoGlobalSpace();
    void MoveIntoSpaceOfParent();
    TransformParts PartsThatMoveThePosition() const;
    Vector3 GetAxis(const Vector3& axis, Space space) const;
    Quaternion InheritRotation(const Quaternion& q) const;
    Quaternion DisinheritRotation(const Quaternion& q) const;
    void RotateGlobally(const Quaternion& rotation);

    uint32_t m_flags = kFollowFlags | kOutOfDate;
    mutable bool m_inverseIsStale = false;
    // Counts the changes of the global matrix, so that a child notices one that a sibling's update brought about.
    uint32_t m_revision = 0;
    uint32_t m_parentRevision = 0;
    Transform* m_parent = nullptr;
    Vector3 m_translation;
    Quaternion m_rotation;
    Vector3 m_scale = Vector3::One();
    Vector3 m_shear;
    Matrix44 m_globalMatrix;
    mutable Matrix44 m_inverseGlobalMatrix;
};

} // namespace Corvane::EngineCore
