// A rotation; neutral by default.
//
// Mind the two directions. `TransformVector` turns a vector by q v q*, while the matrix of the same quaternion, and
// with it every placed object, turns the opposite way. Stored scenes and animations are built on this.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

struct Quaternion {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}

    // The Hamilton product Qy Qz Qx.
    static Quaternion FromEulerAngles(float angleX, float angleY, float angleZ);
    // The Hamilton product Qz(roll) Qx(pitch) Qy(yaw).
    static Quaternion FromYPR(float yaw, float pitch, float roll);
    // The axis may have any length; a zero axis gives the neutral rotation.
    static Quaternion FromAxisAngle(const Vector3& axis, float angle);
    // The rotation whose matrix has these rows.
    static Quaternion FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis);
    // Along the shorter arc. Neither is t clamped nor the result normalised.
    static Quaternion FromSlerp(const Quaternion& from, const Quaternion& to, float t);

    void SetEulerAngles(float angleX, float angleY, float angleZ) { *this = FromEulerAngles(angleX, angleY, angleZ); }
    void SetYPR(float yaw, float pitch, float roll) { *this = FromYPR(yaw, pitch, roll); }
    void SetAxisAngle(const Vector3& axis, float angle) { *this = FromAxisAngle(axis, angle); }
    void SetFromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis)
    {
        *this = FromAxes(xAxis, yAxis, zAxis);
    }
    void Slerp(const Quaternion& from, const Quaternion& to, float t) { *this = FromSlerp(from, to, t); }

    // Near the poles, where Z is a quarter turn, X is 0 and Y carries the rest.
    Vector3 GetEulerAngles() const;

    constexpr bool operator==(const Quaternion&) const = default;
    constexpr Quaternion operator-() const { return {-x, -y, -z, -w}; }

    // a * b is the Hamilton product b a: its `TransformVector` turns by a first. Its four components are worked out
    // side by side, each adding its products in the order in which the scalar formula would, so the result is the
    // formula's to the bit: x r.w + w r.x + z r.y - y r.z for x, and w r.w - x r.x - y r.y - z r.z for w. Adding a
    // product times -1 is subtracting it.
    Quaternion operator*(const Quaternion& r) const
    {
        using Lanes = float __attribute__((vector_size(4 * sizeof(float))));
        constexpr Lanes kAddsInXYZ = {1, 1, 1, -1};
        const Lanes sum = Lanes{x, y, z, w} * r.w + Lanes{w, w, w, x} * Lanes{r.x, r.y, r.z, r.x} * kAddsInXYZ +
                          Lanes{z, x, y, y} * Lanes{r.y, r.z, r.x, r.y} * kAddsInXYZ -
                          Lanes{y, z, x, z} * Lanes{r.z, r.x, r.y, r.z};
        return {sum[0], sum[1], sum[2], sum[3]};
    }
    Quaternion& operator*=(const Quaternion& r) { return *this = *this * r; }

    // Two spellings of the opposite rotation. They differ in sign only.
    [[nodiscard]] constexpr Quaternion Conjugate() const { return {-x, -y, -z, w}; }
    [[nodiscard]] constexpr Quaternion Reversed() const { return {x, y, z, -w}; }

    constexpr float DotProduct(const Quaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }
    constexpr float SqrLength() const { return DotProduct(*this); }

    // Leaves a zero quaternion as it is.
    Quaternion& Normalize()
    {
        const float length = std::sqrt(SqrLength());
        if (length > Math::kEpsilon) {
            const float factor = Math::Inv(length);
            *this = {x * factor, y * factor, z * factor, w * factor};
        }
        return *this;
    }

    bool IsNeutral() const
    {
        return Math::IsNearZero(x) && Math::IsNearZero(y) && Math::IsNearZero(z) &&
               Math::IsNearZero(std::fabs(w) - 1.0f);
    }
    constexpr bool IsEqualTo(const Quaternion& q, float tolerance = Math::kEpsilon) const
    {
        return Vector3(x, y, z).IsEqualTo({q.x, q.y, q.z}, tolerance) && Math::IsNearZero(w - q.w, tolerance);
    }

    [[nodiscard]] constexpr Vector3 TransformVector(const Vector3& v) const
    {
        const Vector3 axis(x, y, z);
        return v * (w * w - axis.SqrLength()) + axis * (2.0f * axis.DotProduct(v)) + axis.CrossProduct(v) * (2.0f * w);
    }
};

} // namespace Corvane::EngineCore
