// Four floats side by side, for the few loops of a frame that do the same steps on x, y and z. Each lane takes the
// steps of the scalar code in its order, so the results are the same to the bit.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace Corvane::EngineCore::Lanes {

using Floats = float __attribute__((vector_size(4 * sizeof(float))));
using Bits = uint32_t __attribute__((vector_size(4 * sizeof(float))));
// What comparing two Floats gives: all ones in a lane where it holds, zeros where not.
using Mask = int32_t __attribute__((vector_size(4 * sizeof(float))));
using Pairs = uint64_t __attribute__((vector_size(4 * sizeof(float))));

inline bool Any(Mask mask)
{
    const Pairs pairs = std::bit_cast<Pairs>(mask);
    return (pairs[0] | pairs[1]) != 0;
}

inline bool All(Mask mask)
{
    const Pairs pairs = std::bit_cast<Pairs>(mask);
    return (pairs[0] & pairs[1]) == ~uint64_t{0};
}

inline Floats GetRow(const Matrix44& matrix, size_t row)
{
    Floats lanes;
    std::memcpy(&lanes, &matrix.m[4 * row], sizeof(lanes));
    return lanes;
}

inline void SetRow(Matrix44& matrix, size_t row, Floats lanes)
{
    std::memcpy(&matrix.m[4 * row], &lanes, sizeof(lanes));
}

// Matrix44::Set for a rotation known not to be neutral, written a whole row at a time. A pass that reads the rows back
// right away, as the bounds of a moved shape do, then finds each of them in one store rather than waits for the
// several that made it to reach the cache.
inline void SetRotated(Matrix44& matrix, const Vector3& translation, const Quaternion& rotation)
{
    const auto [x, y, z, w] = rotation;
    const float s = Math::DivideOrZero(2.0f, rotation.SqrLength());
    SetRow(matrix, 0, Floats{1.0f - s * (y * y + z * z), s * (x * y - z * w), s * (x * z + y * w), 0});
    SetRow(matrix, 1, Floats{s * (x * y + z * w), 1.0f - s * (x * x + z * z), s * (y * z - x * w), 0});
    SetRow(matrix, 2, Floats{s * (x * z - y * w), s * (y * z + x * w), 1.0f - s * (x * x + y * y), 0});
    SetRow(matrix, 3, Floats{translation.x, translation.y, translation.z, 1});
}

inline Floats Abs(Floats lanes)
{
    return std::bit_cast<Floats>(std::bit_cast<Bits>(lanes) & 0x7FFFFFFFu);
}

// Matrix44::TransformBox, of the box with that centre and half its size (`box.GetSize().Abs() * 0.5f`).
inline Box TransformBox(const Matrix44& matrix, const Vector3& centre, const Vector3& half)
{
    const Floats x = GetRow(matrix, 0), y = GetRow(matrix, 1), z = GetRow(matrix, 2);
    const Floats reach = Abs(x) * half.x + Abs(y) * half.y + Abs(z) * half.z;
    const Floats middle = x * centre.x + y * centre.y + z * centre.z + GetRow(matrix, 3);
    const Floats min = middle - reach, max = middle + reach;
    return {{min[0], min[1], min[2]}, {max[0], max[1], max[2]}};
}

// Matrix44::TransformBox.
inline Box TransformBox(const Matrix44& matrix, const Box& box)
{
    return TransformBox(matrix, box.GetCenter(), box.GetSize().Abs() * 0.5f);
}

} // namespace Corvane::EngineCore::Lanes
