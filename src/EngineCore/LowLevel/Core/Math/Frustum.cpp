#include "EngineCore/LowLevel/Core/Math/Frustum.h"

#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

// The corners farthest in front of a plane and farthest behind it stand for all eight.
bool AnyCornerIsInFront(const Box& box, const Plane& plane)
{
    const Vector3 terms = Vector3::Max(plane.normal * box.min, plane.normal * box.max);
    return terms.x + terms.y + terms.z + plane.d > 0.0f;
}

bool AllCornersAreInFront(const Box& box, const Plane& plane)
{
    const Vector3 terms = Vector3::Min(plane.normal * box.min, plane.normal * box.max);
    return terms.x + terms.y + terms.z + plane.d > 0.0f;
}

} // namespace

// In clip space the volume is -w < x, y, z < w, and each of those coordinates is a column of the matrix.
void Frustum::Set(const Matrix44& view, const Matrix44& projection)
{
    const Matrix44 toClip = view * projection;
    const Vector4 x = toClip.GetColumn(0), y = toClip.GetColumn(1), z = toClip.GetColumn(2), w = toClip.GetColumn(3);
    const Vector4 equations[kPlaneCount] = {w - x, w + x, w + y, w - y, w - z, w + z};
    for (size_t i = 0; i < kPlaneCount; ++i)
        planes[i].Set(equations[i].XYZ(), equations[i].w);
}

void Frustum::Transform(const Matrix44& matrix)
{
    Matrix44 forNormals;
    if (!forNormals.SetInverse(matrix))
        return;
    forNormals.Transpose();
    for (Plane& plane : planes)
        plane = Plane(forNormals.TransformNormal(plane.normal), matrix.TransformCoord(plane.normal * -plane.d));
}

bool Frustum::IsInside(const Sphere& sphere) const
{
    return std::ranges::none_of(
        planes, [&](const Plane& plane) { return plane.SignedDistanceTo(sphere.center) <= -sphere.radius; });
}

bool Frustum::IsInside(const Vector3& point, float radius) const
{
    return std::ranges::all_of(planes, [&](const Plane& plane) { return plane.SignedDistanceTo(point) >= -radius; });
}

bool Frustum::IsInside(const Box& box) const
{
    return std::ranges::all_of(planes, [&](const Plane& plane) { return AnyCornerIsInFront(box, plane); });
}

Frustum::Containment Frustum::Classify(const Sphere& sphere) const
{
    constexpr float kMargin = 1.0f / 1024;
    const float scale =
        std::abs(sphere.center.x) + std::abs(sphere.center.y) + std::abs(sphere.center.z) + sphere.radius;
    bool whole = true;
    for (const Plane& plane : planes) {
        const float distance = plane.SignedDistanceTo(sphere.center);
        if (distance <= -sphere.radius)
            return Containment::Outside;
        whole = whole && distance - sphere.radius > kMargin * (scale + std::abs(plane.d));
    }
    return whole ? Containment::Inside : Containment::Intersecting;
}

Frustum::Containment Frustum::Classify(const Box& box) const
{
    if (!IsInside(box))
        return Containment::Outside;
    const bool whole =
        std::ranges::all_of(planes, [&](const Plane& plane) { return AllCornersAreInFront(box, plane); });
    return whole ? Containment::Inside : Containment::Intersecting;
}

} // namespace Corvane::EngineCore
