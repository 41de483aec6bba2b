// A view volume, as six planes whose normals point inwards. The tests go plane by plane, so a shape just off an edge
// may count as inside; nothing visible ever counts as outside.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Math/Plane.h"

namespace Corvane::EngineCore {

struct Matrix44;

struct Frustum {
    enum PlaneIndex : uint8_t { kRight, kLeft, kBottom, kTop, kFar, kNear, kPlaneCount };
    enum class Containment : uint8_t { Outside, Intersecting, Inside };

    Plane planes[kPlaneCount];

    void Set(const Matrix44& view, const Matrix44& projection);
    // Moves the volume as the matrix moves points. A singular matrix changes nothing.
    void Transform(const Matrix44& matrix);

    // A sphere or box that only touches the volume is outside.
    bool IsInside(const Sphere& sphere) const;
    bool IsInside(const Box& box) const;
    // Here touching is inside, so that a radius of 0 tests a point.
    bool IsInside(const Vector3& point, float radius) const;
    Containment Classify(const Box& box) const;
    // Outside exactly when IsInside says it is not. Inside only with a margin that rounding in the tests of what the
    // sphere holds cannot cross.
    Containment Classify(const Sphere& sphere) const;
};

} // namespace Corvane::EngineCore
