// The `math` package. Angles are in degrees.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Scripting/Binding/Row.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"

#include <limits>

namespace Corvane::EngineCore {

namespace {

using Math::kDegToRad;
using Math::kRadToDeg;

// clang-format off
float Clamp(float x, float low, float high) { return x <= low ? low : x >= high ? high : x; }
float Interpolate(float from, float to, float factor) { return Math::Lerp(from, to, Math::Clamp01(factor)); }
float Min(float a, float b) { return a >= b ? b : a; }
float Max(float a, float b) { return a <= b ? b : a; }

float Sin(float angle) { return std::sin(angle * kDegToRad); }
float Cos(float angle) { return std::cos(angle * kDegToRad); }
float Tan(float angle) { return std::tan(angle * kDegToRad); }
float Asin(float x) { return std::asin(x) * kRadToDeg; }
float Acos(float x) { return std::acos(x) * kRadToDeg; }
float Atan(float x) { return std::atan(x) * kRadToDeg; }
float Atan2(float y, float x) { return std::atan2(y, x) * kRadToDeg; }

float Sqrt(float x) { return std::sqrt(x); }
float Pow(float x, float power) { return std::pow(x, power); }
float Log(float x) { return std::log(std::max(x, 0.0f)); }
float Log10(float x) { return std::log10(std::max(x, 0.0f)); }
float Abs(float x) { return std::fabs(x); }
float Mod(float x, float divisor) { return Math::IsNearZero(divisor) ? 0.0f : std::fmod(x, divisor); }

float Floor(float x) { return std::floor(x); }
float Ceil(float x) { return std::ceil(x); }
float Trunc(float x, int32_t decimals) { return Math::Trunc(x, std::max(decimals, 0)); }
float RoundToNearestInteger(float x) { return Math::Round(x); }

void ResetRandomSeed(int32_t seed) { Math::SetRandomSeed(uint32_t(seed)); }
float Random(float from, float to) { return Math::Rand(from, to); }

Vector3 VectorAdd(Vector3 a, Vector3 b) { return a + b; }
Vector3 VectorSubtract(Vector3 a, Vector3 b) { return a - b; }
float VectorDotProduct(Vector3 a, Vector3 b) { return a.DotProduct(b); }
Vector3 VectorCrossProduct(Vector3 a, Vector3 b) { return a.CrossProduct(b); }
Vector3 VectorNormalize(Vector3 v) { return v.Normalized(); }
float VectorLength(Vector3 v) { return v.Length(); }
Vector3 VectorScale(Vector3 v, float scale) { return v * scale; }
Vector3 VectorInterpolate(Vector3 from, Vector3 to, float factor) { return Math::Lerp(from, to, factor); }
Vector3 VectorReflect(Vector3 v, Vector3 normal) { return v.Reflect(normal); }
Vector3 VectorSetLength(Vector3 v, float length) { return v.Normalized() * length; }
// clang-format on

// A tie goes down.
std::optional<Vector3> FirstHit(const Ray3& ray, const auto& shape, auto... options)
{
    float sqrDistance;
    if (!ray.Intersect(shape, sqrDistance, options...))
        return std::nullopt;
    return ray.origin + ray.GetDirection() * std::sqrt(sqrDistance);
}

std::optional<Vector3> HitPlane(Vector3 origin, Vector3 direction, float length, Vector3 normal, float offset)
{
    constexpr bool kFrontOnly = false;
    return FirstHit({origin, direction, length}, Plane(normal, offset), kFrontOnly);
}

std::optional<Vector3> HitSphere(Vector3 origin, Vector3 direction, float length, Vector3 center, float radius)
{
    return FirstHit({origin, direction, length}, Sphere{center, radius});
}

std::optional<Vector3> HitBox(Vector3 origin, Vector3 direction, float length, Vector3 min, Vector3 max)
{
    return FirstHit({origin, direction, length}, Box{min, max});
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&Clamp>("clamp", "nResult", "nNumber, nMin, nMax"),
    Row<&Interpolate>("interpolate", "nResult", "nSrc, nDst, nFactor"),
    Row<&Sin>("sin", "nResult", "nAngle"),
    Row<&Cos>("cos", "nResult", "nAngle"),
    Row<&Tan>("tan", "nResult", "nAngle"),
    Row<&Asin>("asin", "nResult", "nValue"),
    Row<&Acos>("acos", "nResult", "nValue"),
    Row<&Atan>("atan", "nResult", "nValue"),
    Row<&Atan2>("atan2", "nResult", "nValue1, nValue2"),
    Row<&Min>("min", "nResult", "nValue1, nValue2"),
    Row<&Max>("max", "nResult", "nValue1, nValue2"),
    Row<&Sqrt>("sqrt", "nResult", "nValue"),
    Row<&ResetRandomSeed>("resetRandomSeed", "", "nValue"),
    Row<&Random>("random", "nValue", "nMin, nMax"),
    Row<&Math::RandGaussian>("gaussianRandom", "nValue", "nCenter, nRadius"),
    Row<&Pow>("pow", "nResult", "nValue, nPower"),
    Row<&Floor>("floor", "nResult", "nValue"),
    Row<&Trunc>("trunc", "nResult", "nValue, nDecimals"),
    Row<&RoundToNearestInteger>("roundToNearestInteger", "nResult", "nValue"),
    Row<&Math::RoundToNearestPowerOfTwo>("roundToNearestPowerOfTwo", "nResult", "nValue"),
    Row<&Ceil>("ceil", "nResult", "nValue"),
    Row<&Abs>("abs", "nResult", "nValue"),
    Row<&Mod>("mod", "nResult", "nValue1, nValue2"),
    Row<&Log>("log", "nResult", "nValue"),
    Row<&Log10>("log10", "nResult", "nValue"),
    Row<&Math::InterpolateBSplineStart>("evaluateBSpline", "nResult", "nValue1, nValue2, nValue3, nValue4, nFactor"),
    Row<&Math::InterpolateBezier>("evaluateBezier", "nResult", "nValue1, nValue2, nValue3, nValue4, nFactor"),
    Row<&Math::InterpolateCatmullRom>("evaluateCatmullRom", "nResult", "nValue1, nValue2, nValue3, nValue4, nFactor"),
    Row<&HitPlane>(
        "computeRayPlaneIntersection", "x, y, z",
        "nRayPntX, nRayPntY, nRayPntZ, nRayDirX, nRayDirY, nRayDirZ, nRayLength, nPlaneA, nPlaneB, nPlaneC, nPlaneD"),
    Row<&HitSphere>("computeRaySphereIntersection", "x, y, z",
                    "nRayPntX, nRayPntY, nRayPntZ, nRayDirX, nRayDirY, nRayDirZ, nRayLength, nSphereX, nSphereY, "
                    "nSphereZ, nSphereR"),
    Row<&HitBox>("computeRayAABoxIntersection", "x, y, z",
                 "nRayPntX, nRayPntY, nRayPntZ, nRayDirX, nRayDirY, nRayDirZ, nRayLength, nBoxMinX, nBoxMinY, "
                 "nBoxMinZ, nBoxMaxX, nBoxMaxY, nBoxMaxZ"),
    Row<&VectorAdd>("vectorAdd", "x, y, z", "nV1x, nV1y, nV1z, nV2x, nV2y, nV2z"),
    Row<&VectorSubtract>("vectorSubtract", "x, y, z", "nV1x, nV1y, nV1z, nV2x, nV2y, nV2z"),
    Row<&VectorDotProduct>("vectorDotProduct", "nResult", "nV1x, nV1y, nV1z, nV2x, nV2y, nV2z"),
    Row<&VectorCrossProduct>("vectorCrossProduct", "x, y, z", "nV1x, nV1y, nV1z, nV2x, nV2y, nV2z"),
    Row<&VectorNormalize>("vectorNormalize", "x, y, z", "nV1x, nV1y, nV1z"),
    Row<&VectorLength>("vectorLength", "nResult", "nV1x, nV1y, nV1z"),
    Row<&VectorScale>("vectorScale", "x, y, z", "nV1x, nV1y, nV1z, nScale"),
    Row<&VectorInterpolate>("vectorInterpolate", "x, y, z", "nV1x, nV1y, nV1z, nV2x, nV2y, nV2z, nFactor"),
    Row<&VectorReflect>("vectorReflect", "x, y, z", "nV1x, nV1y, nV1z, nV2x, nV2y, nV2z"),
    Row<&VectorSetLength>("vectorSetLength", "x, y, z", "nV1x, nV1y, nV1z, nLength"),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kInfinity", std::numeric_limits<float>::max()),
    Constant("kEpsilon", Math::kEpsilon),
    Constant("kPi", Math::kPi),
};

} // namespace

constexpr ScriptAPIPackage kMathPackage("math", kFunctions, kConstants);

} // namespace Corvane::EngineCore
