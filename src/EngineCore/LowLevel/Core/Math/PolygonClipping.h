// Cuts convex polygons down to the front of a plane or the inside of a frustum. A vertex on a plane is outside.
// The arrays must all be different ones. They keep their storage, so a caller that reuses them allocates nothing.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Frustum.h"

namespace Corvane::EngineCore {

// Both give false when nothing is left.
bool ClipPolygonByPlane(const Plane& plane, std::span<const Vector3> polygon, Array<Vector3>& result);
bool ClipPolygonByFrustum(const Frustum& frustum, std::span<const Vector3> polygon, Array<Vector3>& scratch,
                          Array<Vector3>& result);

} // namespace Corvane::EngineCore
