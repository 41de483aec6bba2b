// A point, direction or size in space.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Math.h"

#include <cstddef>

namespace Corvane::EngineCore {

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}

    static constexpr Vector3 Zero() { return {}; }
    static constexpr Vector3 One() { return {1.0f, 1.0f, 1.0f}; }
    static constexpr Vector3 UnitX() { return {1.0f, 0.0f, 0.0f}; }
    static constexpr Vector3 UnitY() { return {0.0f, 1.0f, 0.0f}; }
    static constexpr Vector3 UnitZ() { return {0.0f, 0.0f, 1.0f}; }

    constexpr float& operator[](size_t axis) { return axis == 0 ? x : axis == 1 ? y : z; }
    constexpr float operator[](size_t axis) const { return axis == 0 ? x : axis == 1 ? y : z; }

    constexpr bool operator==(const Vector3&) const = default;

    // Products and quotients of two vectors go component by component.
    constexpr Vector3 operator-() const { return {-x, -y, -z}; }
    constexpr Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    constexpr Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    constexpr Vector3 operator*(const Vector3& v) const { return {x * v.x, y * v.y, z * v.z}; }
    constexpr Vector3 operator/(const Vector3& v) const { return {x / v.x, y / v.y, z / v.z}; }
    constexpr Vector3 operator*(float f) const { return {x * f, y * f, z * f}; }
    constexpr Vector3 operator/(float f) const { return *this * Math::Inv(f); }
    friend constexpr Vector3 operator*(float f, const Vector3& v) { return v * f; }

    constexpr Vector3& operator+=(const Vector3& v) { return *this = *this + v; }
    constexpr Vector3& operator-=(const Vector3& v) { return *this = *this - v; }
    constexpr Vector3& operator*=(const Vector3& v) { return *this = *this * v; }
    constexpr Vector3& operator*=(float f) { return *this = *this * f; }
    constexpr Vector3& operator/=(float f) { return *this = *this / f; }

    constexpr float DotProduct(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    [[nodiscard]] constexpr Vector3 CrossProduct(const Vector3& v) const
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }

    constexpr float SqrLength() const { return DotProduct(*this); }
    float Length() const { return std::sqrt(SqrLength()); }
    constexpr float SqrDistTo(const Vector3& point) const { return (point - *this).SqrLength(); }
    float DistTo(const Vector3& point) const { return std::sqrt(SqrDistTo(point)); }
    // To the endless line through a and b, or to the point when they are one.
    float DistToLine(const Vector3& a, const Vector3& b) const;

    // A zero vector stays zero.
    [[nodiscard]] Vector3 Normalized() const { return *this * Math::RSqrt(SqrLength()); }
    Vector3& Normalize() { return *this = Normalized(); }
    Vector3& SetLength(float length) { return *this *= Math::RSqrt(SqrLength()) * length; }

    constexpr bool IsZero() const { return *this == Zero(); }
    constexpr bool IsEqualTo(const Vector3& v, float tolerance = Math::kEpsilon) const
    {
        return Math::IsNearZero(x - v.x, tolerance) && Math::IsNearZero(y - v.y, tolerance) &&
               Math::IsNearZero(z - v.z, tolerance);
    }

    // The mirror image in the plane with that unit normal.
    [[nodiscard]] constexpr Vector3 Reflect(const Vector3& normal) const
    {
        return *this - normal * (2.0f * DotProduct(normal));
    }
    // Turned counter-clockwise, seen from the tip of the unit axis.
    [[nodiscard]] Vector3 RotateAroundVector(const Vector3& axis, float angle) const;

    [[nodiscard]] Vector3 Abs() const { return {std::fabs(x), std::fabs(y), std::fabs(z)}; }
    static constexpr Vector3 Min(const Vector3& a, const Vector3& b)
    {
        return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
    }
    static constexpr Vector3 Max(const Vector3& a, const Vector3& b)
    {
        return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z};
    }
};

} // namespace Corvane::EngineCore
