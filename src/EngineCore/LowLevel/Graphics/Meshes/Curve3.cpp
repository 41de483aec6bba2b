#include "EngineCore/LowLevel/Graphics/Meshes/Curve3.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"

namespace Corvane::EngineCore {
namespace {

using Cubic = float (*)(float, float, float, float, float);

Vector3 Interpolate(Cubic cubic, const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t)
{
    return {cubic(p0.x, p1.x, p2.x, p3.x, t), cubic(p0.y, p1.y, p2.y, p3.y, t), cubic(p0.z, p1.z, p2.z, p3.z, t)};
}

} // namespace

bool Curve3::AddPoint(const Vector3& point)
{
    if (m_points.Add(point) == kNoIndex)
        return false;
    const Vector3& added = m_points.GetLast();
    if (GetPointCount() == 1)
        m_boundingBox = {added, added};
    else
        m_boundingBox.Extend(added);
    return true;
}

void Curve3::SetPointAt(uint32_t index, const Vector3& point)
{
    if (index < GetPointCount())
        m_points[index] = point;
}

void Curve3::RemovePointAt(uint32_t index)
{
    m_points.RemoveAt(index);
}

Vector3 Curve3::Evaluate(float t) const
{
    if (m_points.IsEmpty())
        return {};
    const uint32_t last = GetPointCount() - 1;
    const float position = Math::Clamp01(t) * float(last);
    const auto segment = Saturate<uint32_t>(position);
    if (segment >= last)
        return m_points[last];

    // Control points beyond either end repeat the end.
    const auto point = [&](int64_t index) { return m_points[size_t(std::clamp<int64_t>(index, 0, last))]; };
    const auto overFourPoints = [&](Cubic cubic, int64_t first, float u) {
        return Interpolate(cubic, point(first), point(first + 1), point(first + 2), point(first + 3), u);
    };
    const auto overGroup = [&](Cubic cubic) {
        constexpr uint32_t kSegmentsPerGroup = 3;
        const uint32_t first = segment - segment % kSegmentsPerGroup;
        return overFourPoints(cubic, first,
                              (position - float(first)) / float(std::min(last - first, kSegmentsPerGroup)));
    };

    const float fraction = position - float(segment);
    switch (last == 1 ? CurveType::PolyLine : m_type) {
    case CurveType::BSpline: return overGroup(Math::InterpolateBSplineStart);
    case CurveType::Bezier: return overGroup(Math::InterpolateBezier);
    case CurveType::CatmullRom: return overFourPoints(Math::InterpolateCatmullRom, int64_t(segment) - 1, fraction);
    default: return Math::Lerp(m_points[segment], m_points[segment + 1], fraction);
    }
}

} // namespace Corvane::EngineCore
