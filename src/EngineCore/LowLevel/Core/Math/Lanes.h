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
