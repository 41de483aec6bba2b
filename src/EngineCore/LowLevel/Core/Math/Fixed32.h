// A 16.16 fixed-point number, laid out like OpenGL ES's GL_FIXED. Results round towards zero and wrap on overflow.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Saturate.h"

#include <compare>
#include <cstdint>

namespace Corvane::EngineCore {

struct fixed32 {
    static constexpr int32_t kOne = 1 << 16;

    int32_t bits = 0;

    // Saturates; NaN gives 0.
    static constexpr fixed32 FromFloat(float value) { return {Saturate<int32_t>(value * kOne)}; }
    constexpr float ToFloat() const { return static_cast<float>(bits) / kOne; }

    constexpr auto operator<=>(const fixed32&) const = default;

    constexpr fixed32 operator+(fixed32 other) const { return Wrap(int64_t{bits} + other.bits); }
    constexpr fixed32 operator-(fixed32 other) const { return Wrap(int64_t{bits} - other.bits); }
    constexpr fixed32 operator*(fixed32 other) const { return Wrap(int64_t{bits} * other.bits / kOne); }

    // The fraction is computed from the top 16 bits of the remainder. Dividing by zero saturates.
    constexpr fixed32 operator/(fixed32 other) const
    {
        if (other.bits == 0)
            return {bits < 0 ? INT32_MIN : INT32_MAX};
        int64_t divisor = other.Magnitude();
        const int64_t whole = Magnitude() / divisor;
        int64_t remainder = Magnitude() % divisor;
        for (; remainder >= kOne; remainder /= 2)
            divisor /= 2;
        const int64_t quotient = whole * kOne + remainder * kOne / divisor;
        return Wrap((bits < 0) == (other.bits < 0) ? quotient : -quotient);
    }

private:
    static constexpr fixed32 Wrap(int64_t wide) { return {static_cast<int32_t>(wide)}; }
    constexpr int64_t Magnitude() const { return bits < 0 ? -int64_t{bits} : bits; }
};

} // namespace Corvane::EngineCore
