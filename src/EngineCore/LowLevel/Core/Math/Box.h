// An axis-aligned box. Its faces belong to it, so shapes that touch it intersect it.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Sphere.h"

namespace Corvane::EngineCore {

struct Box {
    Vector3 min;
    Vector3 max;

    static constexpr size_t kCornerCount = 8;

    static constexpr Box Around(const Sphere& sphere)
    {
        const Vector3 reach = Vector3::One() * sphere.radius;
        return {sphere.center - reach, sphere.center + reach};
    }

    constexpr bool operator==(const Box&) const = default;

    constexpr bool IsNull() const { return min.IsZero() && max.IsZero(); }
    constexpr Vector3 GetCenter() const { return (min + max) * 0.5f; }
    constexpr Vector3 GetSize() const { return max - min; }
    // Bits 0, 1 and 2 of the index choose the maximum in x, y and z.
    constexpr Vector3 GetCorner(size_t index) const
    {
        return {index & 1 ? max.x : min.x, index & 2 ? max.y : min.y, index & 4 ? max.z : min.z};
    }

    // A null box is the origin, not an empty set: start from the first point to leave the origin out.
    constexpr void Extend(const Box& box)
    {
        min = Vector3::Min(min, box.min);
        max = Vector3::Max(max, box.max);
    }
    constexpr void Extend(const Vector3& point) { Extend(Box{point, point}); }
    constexpr void Extend(const Sphere& sphere) { Extend(Around(sphere)); }

    constexpr bool IsInside(const Vector3& point) const
    {
        return point.x >= min.x && point.x <= max.x && point.y >= min.y && point.y <= max.y && point.z >= min.z &&
               point.z <= max.z;
    }
    bool Intersect(const Box& box) const
    {
        const Vector3 apart = (box.GetCenter() - GetCenter()).Abs();
        const Vector3 reach = (box.GetSize() + GetSize()) * 0.5f;
        return apart.x <= reach.x && apart.y <= reach.y && apart.z <= reach.z;
    }
    constexpr bool Intersect(const Sphere& sphere) const
    {
        const Vector3 nearest = Vector3::Min(Vector3::Max(sphere.center, min), max);
        return nearest.SqrDistTo(sphere.center) <= sphere.radius * sphere.radius;
    }
};

} // namespace Corvane::EngineCore
