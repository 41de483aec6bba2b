// A homogeneous point, a plane equation or four shader values.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

struct Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    constexpr Vector4() = default;
    constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
    constexpr Vector4(const Vector3& v, float w) : x(v.x), y(v.y), z(v.z), w(w) {}

    constexpr Vector3 XYZ() const { return {x, y, z}; }

    constexpr float& operator[](size_t i) { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }
    constexpr float operator[](size_t i) const { return i == 0 ? x : i == 1 ? y : i == 2 ? z : w; }

    constexpr bool operator==(const Vector4&) const = default;

    constexpr Vector4 operator-() const { return {-x, -y, -z, -w}; }
    constexpr Vector4 operator+(const Vector4& v) const { return {x + v.x, y + v.y, z + v.z, w + v.w}; }
    constexpr Vector4 operator-(const Vector4& v) const { return {x - v.x, y - v.y, z - v.z, w - v.w}; }
    constexpr Vector4 operator*(const Vector4& v) const { return {x * v.x, y * v.y, z * v.z, w * v.w}; }
    constexpr Vector4 operator*(float f) const { return {x * f, y * f, z * f, w * f}; }
    constexpr Vector4 operator/(float f) const { return *this * Math::Inv(f); }
    friend constexpr Vector4 operator*(float f, const Vector4& v) { return v * f; }

    constexpr Vector4& operator+=(const Vector4& v) { return *this = *this + v; }
    constexpr Vector4& operator-=(const Vector4& v) { return *this = *this - v; }
    constexpr Vector4& operator*=(float f) { return *this = *this * f; }
    constexpr Vector4& operator/=(float f) { return *this = *this / f; }

    constexpr float DotProduct(const Vector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
};

} // namespace Corvane::EngineCore
