// Splits the camera's view by distance, and fits an orthographic map to each part.
#include "EngineCore/HighLevel/Rendering/Shadows/ShadowSource.h"

#include <array>

namespace Corvane::EngineCore {

namespace {

using Corners = std::array<Vector3, Box::kCornerCount>;

// By the number of cascades. Each split lies midway between these shares of the range and even ones.
constexpr float kSplitShares[ShadowSource::kMaxSlices][ShadowSource::kMaxSlices] = {
    {1.0f},
    {0.25f, 1.0f},
    {0.1f, 0.45f, 1.0f},
    {0.05f, 0.25f, 0.55f, 1.0f},
};

constexpr float kEyeDistance = 16; // in diagonals of the slice
constexpr float kDepthMargin = 0.1f;

// Distances along the camera.
struct DepthRange {
    float start = 0;
    float end = 0;
};

DepthRange ComputeShadowedRange(const ScenePass& pass, const Box& receivers,
                                const ShadowSource::CascadeSettings& settings)
{
    const ObjectCameraAttributes::Lens& lens = pass.view.GetLens();
    DepthRange range{0, settings.maxDistance};
    if (!settings.constantSampling) {
        float nearest = FLT_MAX;
        float farthest = 0;
        for (size_t corner = 0; corner < Box::kCornerCount; ++corner) {
            const float depth = pass.GetFrustum().planes[Frustum::kNear].SignedDistanceTo(receivers.GetCorner(corner));
            nearest = std::min(nearest, depth);
            farthest = std::max(farthest, depth);
        }
        range = {std::max(nearest, 0.0f), std::min({farthest, settings.maxDistance, lens.maxViewDistance})};
    }
    return {range.start + lens.minViewDistance, range.end + lens.minViewDistance};
}

// The cascade with that index ends at least that many units, plus one, into the range.
float ComputeSplit(const DepthRange& range, uint32_t index, uint32_t count)
{
    const float length = range.end - range.start;
    const float ordinal = float(index + 1);
    return range.start + std::max(ordinal, 0.5f * (ordinal * length / count + length * kSplitShares[count - 1][index]));
}

Frustum CutView(const ScenePass& pass, const DepthRange& range)
{
    const Vector3 forward = pass.camera.GetTransform().GetDirection(Space::Global);
    Frustum frustum = pass.GetFrustum();
    frustum.planes[Frustum::kNear].Set(forward, pass.GetEye() + forward * range.start);
    frustum.planes[Frustum::kFar].Set(-forward, pass.GetEye() + forward * range.end);
    return frustum;
}

// Around the near face from its lower left, then likewise around the far face.
Corners GetCorners(const Frustum& frustum)
{
    using enum Frustum::PlaneIndex;
    constexpr Frustum::PlaneIndex kSides[][2] = {{kBottom, kLeft}, {kBottom, kRight}, {kTop, kRight}, {kTop, kLeft}};

    Corners corners;
    for (size_t i = 0; i < corners.size(); ++i) {
        const auto [first, second] = kSides[i % 4];
        frustum.planes[i < 4 ? kNear : kFar].ComputeIntersectionPoint(frustum.planes[first], frustum.planes[second],
                                                                      corners[i]);
    }
    return corners;
}

Box Enclose(const Corners& corners, const Matrix44& space = {})
{
    const Vector3 first = space.TransformPoint(corners[0]);
    Box box{first, first};
    for (const Vector3& corner : corners)
        box.Extend(space.TransformPoint(corner));
    return box;
}

} // namespace

void ShadowSource::FitCascades(const ScenePass& pass, const Box& receiversBox, const CascadeSettings& settings)
{
    const DepthRange range = ComputeShadowedRange(pass, receiversBox, settings);
    receiverFrustum = CutView(pass, range);

    sliceCount = settings.count;
    float start = range.start;
    for (uint32_t i = 0; i < sliceCount; ++i) {
        Slice& slice = slices[i];
        slice.splitDistance = ComputeSplit(range, i, sliceCount);
        FitCascade(slice, CutView(pass, {start, slice.splitDistance}), settings);
        start = slice.splitDistance;
    }
}

void ShadowSource::FitCascade(Slice& slice, const Frustum& view, const CascadeSettings& settings) const
{
    const Corners corners = GetCorners(view);
    const Box bounds = Enclose(corners);
    const float diameter = std::max(corners[0].DistTo(corners[6]), corners[4].DistTo(corners[6]));

    Vector3 translation =
        GetViewTranslation(bounds.GetCenter() - direction * (kEyeDistance * bounds.GetSize().Length()));
    if (settings.constantSampling) {
        const float texel = diameter / settings.mapSize;
        for (size_t axis = 0; axis < 3; ++axis)
            translation[axis] = Math::Round(translation[axis] / texel) * texel;
    }
    slice.view.Set(translation, rotation.Conjugate());

    // As the light sees them, looking along -Z.
    const Box seen = Enclose(corners, slice.view);
    const Box casting = slice.view.TransformBox(castersBox);

    const Vector3 reach = Vector3::One() * (diameter / 2);
    const Box extent = settings.constantSampling
                           ? Box{-reach, reach}
                           : Box{Vector3::Max(seen.min, casting.min), Vector3::Min(seen.max, casting.max)};
    const float zNear = -std::max(seen.max.z, casting.max.z);
    const float zFar = -seen.min.z;
    const float margin = kDepthMargin * std::max(zFar - zNear, 1.0f);
    slice.projection.SetOrthographicProjection({extent.min.x, extent.min.y}, {extent.max.x, extent.max.y},
                                               zNear - margin, zFar + margin);
    Complete(slice);
}

} // namespace Corvane::EngineCore
