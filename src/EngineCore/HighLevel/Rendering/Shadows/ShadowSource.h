// One view of a light from which shadows are cast: a directional light, or one of the six faces of a point light.
// All of it is in global space and is worked out anew each frame. Owned by the shadow manager; main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/ScenePass.h"

namespace Corvane::EngineCore {

struct ShadowSource {
    enum class Kind : uint8_t { PointFace, Directional };

    static constexpr uint32_t kMaxSlices = ShadowSettings::kCascadeCount;

    // What one shadow map covers.
    struct Slice {
        Matrix44 view;
        Matrix44 projection;
        Matrix44 toTexture;
        Frustum frustum;
        float splitDistance = FLT_MAX; // where a cascade ends, along the camera
    };

    struct CascadeSettings {
        uint32_t count = kMaxSlices;
        uint16_t mapSize = 0;
        float maxDistance = 0;
        bool constantSampling = false; // coarser maps whose texels stand still while the camera moves
    };

    // Work space for ReachesView.
    struct Scratch {
        Array<Vector3> polygons[2];
    };

    // Whether the box, or the shadow that it throws, may be in the camera's view.
    bool ReachesView(const Box& box, const ScenePass& pass, Scratch& scratch) const;

    // Both fit the slices around `castersBox`.
    void FitSingleMap();
    void FitCascades(const ScenePass& pass, const Box& receiversBox, const CascadeSettings& settings);

    std::span<const Slice> GetSlices() const { return {slices, sliceCount}; }

    Kind kind = Kind::Directional;
    float range = 0;
    Vector3 position;
    Vector3 direction;
    Quaternion rotation;

    Array<Object*> casters;
    Box castersBox;
    Array<uint32_t> receivers; // indices of the manager's entries

    Slice slices[kMaxSlices];
    uint32_t sliceCount = 0;
    Frustum receiverFrustum; // nothing outside it is shadowed

private:
    Vector3 GetViewTranslation(const Vector3& eye) const { return -rotation.TransformVector(eye); }
    static void Complete(Slice& slice);
    void FitCascade(Slice& slice, const Frustum& view, const CascadeSettings& settings) const;
};

} // namespace Corvane::EngineCore
