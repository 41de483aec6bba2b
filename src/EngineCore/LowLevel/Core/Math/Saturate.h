// The one way from a float to an integer: a plain cast is undefined out of range.
#pragma once

#include <concepts>
#include <limits>

namespace Corvane::EngineCore {

// Truncates towards zero and stops at the integer's limits. NaN gives 0.
template <std::integral Integer, std::floating_point Float>
constexpr Integer Saturate(Float value)
{
    using Limits = std::numeric_limits<Integer>;
    if (value >= Float(Limits::max()))
        return Limits::max();
    if (value > Float(Limits::min()))
        return Integer(value);
    return value == value ? Limits::min() : 0;
}

} // namespace Corvane::EngineCore
