// A point, direction or size in the plane.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Math.h"

namespace Corvane::EngineCore {

struct Vector2 {
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float x, float y) : x(x), y(y) {}

    constexpr bool operator==(const Vector2&) const = default;

    // Products and quotients of two vectors go component by component.
    constexpr Vector2 operator-() const { return {-x, -y}; }
    constexpr Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
    constexpr Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
    constexpr Vector2 operator*(const Vector2& v) const { return {x * v.x, y * v.y}; }
    constexpr Vector2 operator/(const Vector2& v) const { return {x / v.x, y / v.y}; }
    constexpr Vector2 operator*(float f) const { return {x * f, y * f}; }
    constexpr Vector2 operator/(float f) const { return *this * Math::Inv(f); }
    friend constexpr Vector2 operator*(float f, const Vector2& v) { return v * f; }

    constexpr Vector2& operator+=(const Vector2& v) { return *this = *this + v; }
    constexpr Vector2& operator-=(const Vector2& v) { return *this = *this - v; }
    constexpr Vector2& operator*=(const Vector2& v) { return *this = *this * v; }
    constexpr Vector2& operator/=(const Vector2& v) { return *this = *this / v; }
    constexpr Vector2& operator*=(float f) { return *this = *this * f; }
    constexpr Vector2& operator/=(float f) { return *this = *this / f; }

    constexpr float DotProduct(const Vector2& v) const { return x * v.x + y * v.y; }
    constexpr float SqrLength() const { return DotProduct(*this); }
    float Length() const { return std::sqrt(SqrLength()); }
    constexpr float SqrDistTo(const Vector2& point) const { return (point - *this).SqrLength(); }

    // A zero vector stays zero.
    [[nodiscard]] Vector2 Normalized() const { return *this * Math::RSqrt(SqrLength()); }
    Vector2& Normalize() { return *this = Normalized(); }
    Vector2& SetLength(float length) { return *this *= Math::RSqrt(SqrLength()) * length; }

    constexpr bool IsEqualTo(const Vector2& v, float tolerance = Math::kEpsilon) const
    {
        return Math::IsNearZero(x - v.x, tolerance) && Math::IsNearZero(y - v.y, tolerance);
    }

    // The outline counts as inside; a flat ellipse holds nothing.
    constexpr bool InInsideEllipsoid(const Vector2& center, const Vector2& halfSize) const
    {
        if (Math::IsNearZero(halfSize.x) || Math::IsNearZero(halfSize.y))
            return false;
        return ((*this - center) / halfSize).SqrLength() <= 1.0f;
    }
};

} // namespace Corvane::EngineCore
