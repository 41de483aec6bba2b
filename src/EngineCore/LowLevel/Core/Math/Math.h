// Scalar functions, curves and random numbers. Angles are in radians everywhere in the engine.
// The two random generators are process-wide and take no lock; any thread may draw from them.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace Corvane::EngineCore {

struct Vector3;

namespace Math {

inline constexpr float kPi = std::numbers::pi_v<float>;
inline constexpr float kTwoPi = 2.0f * kPi;
inline constexpr float kHalfPi = 0.5f * kPi;
inline constexpr float kDegToRad = kPi / 180.0f;
// Scripts see whole degrees come back whole with this factor, one step above 180 / pi.
inline constexpr float kRadToDeg = 57.29578f;

// Smaller magnitudes count as zero.
inline constexpr float kEpsilon = 1e-6f;
// The same for squared lengths, and for telling whether a ray runs parallel to a plane.
inline constexpr float kTinyEpsilon = 1e-10f;

constexpr bool IsNearZero(float x, float tolerance = kEpsilon)
{
    return x < tolerance && x > -tolerance;
}

// NaN gives `low`.
constexpr float Clamp(float x, float low, float high)
{
    return x > high ? high : x > low ? x : low;
}
constexpr float Clamp01(float x)
{
    return Clamp(x, 0.0f, 1.0f);
}

template <class T>
constexpr T Lerp(const T& from, const T& to, float t)
{
    return from + (to - from) * t;
}

constexpr float Inv(float x)
{
    return 1.0f / x;
}
constexpr float InvIfNotNull(float x)
{
    return IsNearZero(x) ? 0.0f : 1.0f / x;
}
constexpr float DivideOrZero(float x, float divisor)
{
    return divisor != 0.0f ? x / divisor : 0.0f;
}
inline float RSqrt(float x)
{
    return x > kTinyEpsilon ? 1.0f / std::sqrt(x) : 0.0f;
}

// Within about 0.001 of the sine, for angles in [-pi, pi] only.
inline float FastSin(float angle)
{
    const float parabola = 1.2732395f * angle - 0.4052847f * angle * std::fabs(angle);
    return parabola + 0.225f * parabola * (std::fabs(parabola) - 1.0f);
}

float WrapBetweenMinusPiAndPi(float angle);

// An exact half rounds down, for negative values too.
float Round(float value, int decimals = 0);
float Trunc(float value, int decimals = 0);

// 0 gives 2, and anything above 2^31 gives 2^31.
uint32_t GetNearestPowerOf2(uint32_t value, bool tiesUp);

// Cubic curves over four values; t is clamped to [0, 1].
float InterpolateBezier(float p0, float p1, float p2, float p3, float t);
float InterpolateBSplineStart(float p0, float p1, float p2, float p3, float t); // first span of a clamped B-spline
float InterpolateCatmullRom(float p0, float p1, float p2, float p3, float t);   // from p1 to p2

// The power of two nearest to the value, the lower one on a tie. 0 gives 2.
constexpr uint64_t RoundToNearestPowerOfTwo(uint32_t value)
{
    if (value == 0)
        return 2;
    const uint64_t lower = std::bit_floor(value);
    return value - lower <= 2 * lower - value ? lower : 2 * lower;
}

// The area of a planar polygon.
float ComputePolygonArea(const Vector3* points, uint32_t count);

// Boxes that only touch intersect. The axes are of unit length.
bool OrientedBoxesIntersect(const Vector3& halfSizeA, const Vector3& centerA, const Vector3 (&axesA)[3],
                            const Vector3& halfSizeB, const Vector3& centerB, const Vector3 (&axesB)[3]);

// Seeds both generators from the clock, or from the seed given.
bool Init();
bool Init(uint32_t seed);
// Restarts the uniform generator. The seed counts modulo 2^31 - 1, and 0 stands for 1.
void SetRandomSeed(uint32_t seed);
// 1 to 2^31 - 2.
int32_t Rand();
// In [0, 1).
float Rand01();
// Draws nothing when the bounds are equal.
float Rand(float from, float to);
// Roughly normal, from a generator of its own. The spread is three standard deviations and is never exceeded.
float RandGaussian(float mean, float spread);

} // namespace Math

} // namespace Corvane::EngineCore
