// Fills the maps of the reflectors that are in view, before the main view samples them. A reflection is stored upside
// down, and a map that is skipped keeps its last picture. Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/ScenePass.h"

namespace Corvane::EngineCore {

class Renderer;

class RendererReflectionManager {
public:
    explicit RendererReflectionManager(Renderer& renderer);

    // For the scene's current camera, outside a frame of the device.
    void RenderReflectorMaps(Scene& scene);

private:
    struct MapPass;

    void RenderReflector(const ScenePass& main, const Object& reflector);
    void RenderMap(const ScenePass& main, const Plane& plane, const MapPass& map);
    void PlaceCamera(const Transform& main, const Plane& plane, ReflectorView::Kind kind);

    Renderer& m_renderer;
    Ref<Object> m_camera; // of every pass; in no scene
};

} // namespace Corvane::EngineCore
