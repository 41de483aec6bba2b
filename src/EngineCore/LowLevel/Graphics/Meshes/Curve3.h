// A curve in space, given by control points and the way to interpolate them.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"

namespace Corvane::EngineCore {

// Scripts and files see these values. Any other one evaluates as a polyline.
enum class CurveType : uint8_t {
    PolyLine,
    BSpline, // each group of four points starts afresh, so the curve jumps between groups
    Bezier,  // groups of four points that share their ends
    CatmullRom,
};

class Curve3 {
public:
    CurveType GetType() const { return m_type; }
    void SetType(CurveType type) { m_type = type; }

    uint32_t GetPointCount() const { return m_points.GetCount(); }
    const Vector3& GetPointAt(uint32_t index) const { return m_points[index]; }
    bool AddPoint(const Vector3& point);
    // Both ignore an index that names no point.
    void SetPointAt(uint32_t index, const Vector3& point);
    void RemovePointAt(uint32_t index);

    // Of the points as they were added: changing or removing one leaves it alone.
    const Box& GetBoundingBox() const { return m_boundingBox; }

    // From the first point at 0 to the last at 1.
    Vector3 Evaluate(float t) const;

private:
    Array<Vector3> m_points;
    Box m_boundingBox;
    CurveType m_type = CurveType::PolyLine;
};

} // namespace Corvane::EngineCore
