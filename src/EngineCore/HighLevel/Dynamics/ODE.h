// The boundary with the physics library: the conversions between its double-precision values and the engine's floats,
// and the guards that keep out every value on which the library would abort the process. Only the dynamics code
// includes this header.
#pragma once

#include "EngineCore/HighLevel/Dynamics/ODEHandles.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

#include <ode/ode.h>

#include <cmath>
#include <limits>

namespace Corvane::EngineCore::ODE {

// Geometries must stand within this distance of the origin, and be no larger, for the spaces to sort them.
inline constexpr double kLargestCoordinate = 1e7;
// The smallest mass that the library is given.
inline constexpr double kSmallestMass = 1e-6;
// A zero size would give a body without inertia.
inline constexpr double kSmallestSizeForMass = 1e-3;

inline bool IsFinite(float value)
{
    return std::isfinite(value);
}

inline bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The library's values come back into floats: one beyond their range counts as no number either.
inline bool IsFinite(const dReal* v)
{
    constexpr double kLargest = std::numeric_limits<float>::max();
    return std::fabs(v[0]) <= kLargest && std::fabs(v[1]) <= kLargest && std::fabs(v[2]) <= kLargest;
}

inline Vector3 ToVector3(const dReal* v)
{
    return {float(v[0]), float(v[1]), float(v[2])};
}

// A non-finite component becomes 0, and the result stands within the largest coordinate.
inline double ToCoordinate(float value)
{
    if (!std::isfinite(value))
        return 0.0;
    return std::fmin(std::fmax(double(value), -kLargestCoordinate), kLargestCoordinate);
}

// The library's quaternion is (w, x, y, z), and it turns the other way: an engine (x, y, z, w) is given as
// (-w, x, y, z). A zero or non-finite one becomes the identity.
void ToODE(const Quaternion& rotation, dQuaternion out);
Quaternion FromODE(const dReal* rotation);

// Geometry sizes: the absolute value, 0 for a non-finite one, and no larger than the spaces accept.
double ToGeomSize(float size);
// Sizes for the mass distribution, where a zero size is a small one.
double ToMassSize(float size);
// A mass that the library accepts.
double ToMass(float mass);

} // namespace Corvane::EngineCore::ODE
