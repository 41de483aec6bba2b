#include "EngineCore/LowLevel/Core/Math/Math.h"

#include "EngineCore/LowLevel/Core/Math/Vector3.h"

#include <bit>

namespace Corvane::EngineCore::Math {

namespace {

template <class ToWhole>
float ToDecimals(float value, int decimals, ToWhole toWhole)
{
    if (decimals == 0)
        return toWhole(value);
    const float power = std::pow(10.0f, static_cast<float>(decimals));
    return toWhole(value * power) / power;
}

} // namespace

float WrapBetweenMinusPiAndPi(float angle)
{
    return std::remainder(angle, kTwoPi);
}

float Round(float value, int decimals)
{
    return ToDecimals(value, decimals, [](float x) {
        const float below = std::floor(x);
        return x - below > 0.5f ? below + 1.0f : below;
    });
}

float Trunc(float value, int decimals)
{
    return ToDecimals(value, decimals, [](float x) { return std::trunc(x); });
}

uint32_t GetNearestPowerOf2(uint32_t value, bool tiesUp)
{
    constexpr uint32_t kLargest = 1u << 31;
    if (value == 0)
        return 2;
    const uint32_t lower = std::bit_floor(value);
    if (lower == value || lower == kLargest)
        return lower;
    const uint32_t midway = lower + lower / 2;
    return value > midway || (value == midway && tiesUp) ? 2 * lower : lower;
}

float InterpolateBezier(float p0, float p1, float p2, float p3, float t)
{
    t = Clamp01(t);
    const float t2 = t * t;
    return p0 + 3.0f * t * (p1 - p0) + t2 * (3.0f * p0 - 6.0f * p1 + 3.0f * p2) +
           t2 * t * (-p0 + 3.0f * p1 - 3.0f * p2 + p3);
}

float InterpolateBSplineStart(float p0, float p1, float p2, float p3, float t)
{
    t = Clamp01(t);
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float rest = 1.0f - t;
    return rest * rest * rest * p0 + (3.0f * t - 4.5f * t2 + 1.75f * t3) * p1 + (1.5f * t2 - 11.0f / 12.0f * t3) * p2 +
           t3 / 6.0f * p3;
}

float InterpolateCatmullRom(float p0, float p1, float p2, float p3, float t)
{
    t = Clamp01(t);
    const float t2 = t * t;
    return 0.5f * (2.0f * p1 + t * (p2 - p0) + t2 * (2.0f * p0 - 5.0f * p1 + 4.0f * p2 - p3) +
                   t2 * t * (-p0 + 3.0f * p1 - 3.0f * p2 + p3));
}

// Newell's method: the areas of the polygon's shadows on the three coordinate planes form its area vector.
float ComputePolygonArea(const Vector3* points, uint32_t count)
{
    Vector3 area;
    for (uint32_t i = 0, previous = count - 1; i < count; previous = i++) {
        const Vector3 edge = points[i] - points[previous];
        const Vector3 sum = points[i] + points[previous];
        area += Vector3(edge.y * sum.z, edge.z * sum.x, edge.x * sum.y) * 0.5f;
    }
    return area.Length();
}

// Looks for a separating axis among the face normals and the cross products of the edges, all in the frame of A.
bool OrientedBoxesIntersect(const Vector3& halfSizeA, const Vector3& centerA, const Vector3 (&axesA)[3],
                            const Vector3& halfSizeB, const Vector3& centerB, const Vector3 (&axesB)[3])
{
    const auto inFrameOfA = [&](const Vector3& v) {
        return Vector3(axesA[0].DotProduct(v), axesA[1].DotProduct(v), axesA[2].DotProduct(v));
    };
    const Vector3 offset = inFrameOfA(centerB - centerA);
    const Vector3 b[3] = {inFrameOfA(axesB[0]), inFrameOfA(axesB[1]), inFrameOfA(axesB[2])};

    for (size_t i = 0; i < 3; ++i) {
        const float reachOfB = halfSizeB.DotProduct(Vector3(b[0][i], b[1][i], b[2][i]).Abs());
        if (std::fabs(offset[i]) > halfSizeA[i] + reachOfB)
            return false;
        if (std::fabs(offset.DotProduct(b[i])) > halfSizeA.DotProduct(b[i].Abs()) + halfSizeB[i])
            return false;
    }
    for (size_t i = 0; i < 3; ++i) {
        const size_t i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (size_t j = 0; j < 3; ++j) {
            const size_t j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            const float reachOfA = halfSizeA[i1] * std::fabs(b[j][i2]) + halfSizeA[i2] * std::fabs(b[j][i1]);
            const float reachOfB = halfSizeB[j1] * std::fabs(b[j2][i]) + halfSizeB[j2] * std::fabs(b[j1][i]);
            if (std::fabs(offset[i2] * b[j][i1] - offset[i1] * b[j][i2]) > reachOfA + reachOfB)
                return false;
        }
    }
    return true;
}

} // namespace Corvane::EngineCore::Math
