// What the camera of one scene pass can see, as sorted lists that the drawing only has to walk. The lists keep their
// storage from pass to pass. Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/RenderInfo.h"
#include "EngineCore/HighLevel/Rendering/SceneLighting.h"
#include "EngineCore/HighLevel/Rendering/ScenePass.h"

namespace Corvane::EngineCore {

class GFXCurve;
class Renderer;

class VisibleSet {
public:
    struct CurveInfo {
        const Object* object;
        const GFXCurve* curve;
        float fade;
    };

    explicit VisibleSet(Renderer& renderer) : m_renderer(renderer) {}

    // In the main view this also feeds the shadow and occlusion managers.
    void Build(const ScenePass& pass);

    std::span<const RenderInfo> GetOpaqueList() const { return m_opaque; }
    std::span<const RenderInfo> GetTransparentList() const { return m_transparent; }
    std::span<const CurveInfo> GetCurves() const { return m_curves; }
    const SceneLighting& GetLighting() const { return m_lighting; }

private:
    class Builder;

    Renderer& m_renderer;
    Array<RenderInfo> m_opaque;
    Array<RenderInfo> m_transparent;
    Array<CurveInfo> m_curves;
    SceneLighting m_lighting;
};

} // namespace Corvane::EngineCore
