#include "EngineCore/LowLevel/Core/Math/PolygonClipping.h"

namespace Corvane::EngineCore {

namespace {

// Always measured from the front end, so that two polygons cut a shared edge at the very same point.
Vector3 Crossing(const Plane& plane, const Vector3& front, const Vector3& back)
{
    const Vector3 edge = front - back;
    return front - edge * Math::DivideOrZero(plane.SignedDistanceTo(front), plane.normal.DotProduct(edge));
}

} // namespace

bool ClipPolygonByPlane(const Plane& plane, std::span<const Vector3> polygon, Array<Vector3>& result)
{
    result.RemoveAll();
    if (polygon.empty())
        return false;

    Vector3 previous = polygon.back();
    bool wasInFront = plane.SignedDistanceTo(previous) > 0.0f;
    for (const Vector3& current : polygon) {
        const bool isInFront = plane.SignedDistanceTo(current) > 0.0f;
        if (isInFront != wasInFront)
            result.Add(isInFront ? Crossing(plane, current, previous) : Crossing(plane, previous, current));
        if (isInFront)
            result.Add(current);
        previous = current;
        wasInFront = isInFront;
    }
    return !result.IsEmpty();
}

bool ClipPolygonByFrustum(const Frustum& frustum, std::span<const Vector3> polygon, Array<Vector3>& scratch,
                          Array<Vector3>& result)
{
    for (size_t i = 0; i < Frustum::kPlaneCount; i += 2) {
        ClipPolygonByPlane(frustum.planes[i], polygon, scratch);
        if (!ClipPolygonByPlane(frustum.planes[i + 1], scratch, result))
            return false;
        polygon = result;
    }
    return true;
}

} // namespace Corvane::EngineCore
