#include "EngineCore/HighLevel/Rendering/Shadows/ShadowSource.h"

#include "EngineCore/LowLevel/Core/Math/PolygonClipping.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kShadowLength = 10000;
constexpr float kPointLightNear = 0.01f;

// A directional light is a far eye with a narrow view. Distances are in radii of the casters.
constexpr float kEyeDistance = 32;
constexpr float kMapMargin = 1.1f;
constexpr float kNearDistance = kEyeDistance - 3;
constexpr float kFarDistance = 3 * (kEyeDistance + 1.25f);

// From clip space to a map's coordinates and depth.
constexpr Matrix44 kBias = Matrix44::FromRows({0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}, {0.5f, 0.5f, 0.5f});

} // namespace

bool ShadowSource::ReachesView(const Box& box, const ScenePass& pass, Scratch& scratch) const
{
    const Frustum& view = pass.GetFrustum();
    if (view.IsInside(box.GetCenter(), 0) || box.IsInside(pass.GetEye()))
        return true;

    const auto throwFrom = [&](const Vector3& point) {
        return point + (kind == Kind::Directional ? direction : (point - position).Normalized()) * kShadowLength;
    };

    // The sheets that the twelve edges sweep out. An edge joins two corners whose indices differ in one bit.
    for (size_t corner = 0; corner < Box::kCornerCount; ++corner) {
        for (size_t axisBit : {1, 2, 4}) {
            if (corner & axisBit)
                continue;
            const Vector3 a = box.GetCorner(corner);
            const Vector3 b = box.GetCorner(corner | axisBit);
            const Vector3 sheet[] = {a, throwFrom(a), throwFrom(b), b};
            if (ClipPolygonByFrustum(view, sheet, scratch.polygons[0], scratch.polygons[1]))
                return true;
        }
    }
    return false;
}

void ShadowSource::FitSingleMap()
{
    Slice& slice = slices[0];
    Vector3 eye = position;
    if (kind == Kind::PointFace) {
        slice.projection.SetPerspectiveProjection(Math::kPi / 4, Math::kPi / 4, kPointLightNear, range);
    } else {
        const float radius = castersBox.GetSize().Length() / 2;
        const float halfAngle = std::atan(kMapMargin / kEyeDistance);
        eye = castersBox.GetCenter() - direction * (kEyeDistance * radius);
        slice.projection.SetPerspectiveProjection(halfAngle, halfAngle, kNearDistance * radius, kFarDistance * radius);
    }
    slice.view.Set(GetViewTranslation(eye), rotation.Conjugate());
    slice.splitDistance = FLT_MAX;
    Complete(slice);

    sliceCount = 1;
    receiverFrustum = slice.frustum;
}

void ShadowSource::Complete(Slice& slice)
{
    slice.toTexture = slice.view * slice.projection * kBias;
    slice.frustum.Set(slice.view, slice.projection);
}

} // namespace Corvane::EngineCore
