// What the camera of one scene pass can see, as sorted lists that the drawing only has to walk. The lists keep their
// storage from pass to pass. Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/RenderList.h"
#include "EngineCore/HighLevel/Rendering/SceneLighting.h"
#include "EngineCore/HighLevel/Rendering/ScenePass.h"

namespace Corvane::EngineCore {

class GFXCurve;
class GFXParticleSystemInstance;
class GFXPolygonTrailInstance;
class Renderer;

class VisibleSet {
public:
    struct CurveInfo {
        const Object* object;
        const GFXCurve* curve;
        float fade;
    };

    template <class Instance>
    struct EffectInfo {
        uint64_t key; // the priority, then the order of gathering
        const Object* object;
        Instance* instance;
        float fade;
    };
    using EmitterInfo = EffectInfo<GFXParticleSystemInstance>;
    using TrailInfo = EffectInfo<GFXPolygonTrailInstance>;

    explicit VisibleSet(Renderer& renderer) : m_renderer(renderer) {}

    // In the main view this also feeds the shadow and occlusion managers.
    void Build(const ScenePass& pass);
    // After the pass, whose objects and maps may then go.
    void Clear();

    std::span<const RenderInfo> GetOpaqueList() const { return m_opaque.GetEntries(); }
    std::span<const RenderInfo> GetTransparentList() const { return m_transparent.GetEntries(); }
    std::span<const CurveInfo> GetCurves() const { return m_curves; }
    std::span<const EmitterInfo> GetEmitters() const { return m_emitters; }
    std::span<const TrailInfo> GetTrails() const { return m_trails; }
    const SceneLighting& GetLighting() const { return m_lighting; }

private:
    class Builder;

    Renderer& m_renderer;
    RenderList m_opaque;
    RenderList m_transparent;
    Array<CurveInfo> m_curves;
    Array<EmitterInfo> m_emitters;
    Array<TrailInfo> m_trails;
    SceneLighting m_lighting;
};

} // namespace Corvane::EngineCore
