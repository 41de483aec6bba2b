// Draws scenes into the device's render target. A frame is the render maps of the scene's cameras, then the maps of its
// reflectors, then the view of its current camera, each of them one scene pass, and last whatever lies over the view.
//
// Owned by the kernel, and gone before the graphics device. It holds no reference on a scene or its objects, and a
// steady frame allocates nothing. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/OceanRenderer.h"
#include "EngineCore/HighLevel/Rendering/RendererEditionManager.h"
#include "EngineCore/HighLevel/Rendering/RendererEffectManager.h"
#include "EngineCore/HighLevel/Rendering/RendererHUDManager.h"
#include "EngineCore/HighLevel/Rendering/RendererOcclusionManager.h"
#include "EngineCore/HighLevel/Rendering/RendererReflectionManager.h"
#include "EngineCore/HighLevel/Rendering/Shadows/RendererShadowManager.h"
#include "EngineCore/HighLevel/Rendering/ShapeRenderer.h"
#include "EngineCore/HighLevel/Rendering/SkyBox.h"
#include "EngineCore/HighLevel/Rendering/VisibleSet.h"

namespace Corvane::EngineCore {

class TerrainVegetationLayer;

// The values of GameOption::Stereoscopic3DMode.
enum class StereoMode : uint8_t { Mono, TopAndBottom, SideBySide, AlternateRows, AlternateColumns };

// The current picture of a movie, which fills the lower left corner of its texture.
struct MoviePicture {
    const GFXTexture* texture = nullptr;
    uint16_t width = 0;
    uint16_t height = 0;
};

class Renderer {
public:
    // The device must be running. Null when memory is exhausted.
    static Owned<Renderer> Create(GFXDevice& device);

    explicit Renderer(GFXDevice& device);
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The scene may be null. False without a render target that has an area, and once the engine is shutting down.
    bool RenderFrame(Scene* scene, bool clear);
    // One frame for each eye. A mode that has no name draws a single, ordinary one.
    bool RenderStereoscopicFrame(Scene* scene, float separation, float convergence, StereoMode mode, bool clear);
    // Letterboxed over the whole target. The caller begins and ends the device's frame.
    bool RenderOverlayMovie(const MoviePicture& picture);

    // One scene pass, within a frame of the device. False when the camera is none or the view has no area.
    bool RenderScene(Scene& scene, Object& camera, const ReflectorView* reflector = nullptr);
    // Fits the camera's projection to the view, and hands its matrices to the device.
    bool SetupCamera(ObjectCameraAttributes& view, const ReflectorView* reflector = nullptr);

    GFXDevice& GetDevice() const { return m_device; }
    // For subsets that have none.
    GFXMaterial& GetDefaultMaterial() const { return *m_defaultMaterial; }
    ShapeRenderer& GetShapeRenderer() { return m_shapes; }
    RendererEffectManager& GetEffectManager() { return m_effectManager; }
    RendererShadowManager& GetShadowManager() { return m_shadowManager; }
    RendererOcclusionManager& GetOcclusionManager() { return m_occlusionManager; }
    RendererHUDManager& GetHUDManager() { return m_hudManager; }
    // Null in player mode.
    RendererEditionManager* GetEditionManager() const { return m_editionManager.get(); }

private:
    void SetClearColor(const Scene* scene);
    void RenderRenderMaps(Scene& scene);
    void RenderRenderMap(Scene& scene, Object& camera, ObjectCameraAttributes& view);

    int16_t GetScreenRotation(const ObjectCameraAttributes& view, const ReflectorView* reflector) const;
    std::optional<StencilFunction> GetStereoStencil() const;
    void SetupFog(const ScenePass& pass);
    void RenderBackground(const SceneEnvironment& environment);
    void DrawShapeRenderLists(const ScenePass& pass);
    void PrepareTerrainShadows(const ScenePass& pass);
    void DrawTerrainChunks(const ScenePass& pass);
    void DrawTerrainVegetation(const ScenePass& pass);
    void DrawVegetationBillboards(const TerrainVegetationLayer& layer, std::span<const VegetationElement> shown);
    void DrawVegetationModels(const ScenePass& pass, const TerrainVegetationLayer& layer,
                              std::span<const VegetationElement> shown);
    void DrawCurves();
    void DrawEffects();
    // True when the scene and the renderer both have an edition manager, and it drew.
    bool DrawEditionOverlays(Scene& scene, const Object& camera);

    GFXDevice& m_device;
    Ref<GFXMaterial> m_defaultMaterial;
    StereoMode m_stereoMode = StereoMode::Mono;

    VisibleSet m_visibleSet{*this};
    ShapeRenderer m_shapes{m_device};
    SkyBox m_skyBox;
    OceanRenderer m_ocean{m_device};

    RendererEffectManager m_effectManager;
    RendererShadowManager m_shadowManager{m_device};
    RendererOcclusionManager m_occlusionManager{m_device};
    RendererReflectionManager m_reflectionManager{*this};
    RendererHUDManager m_hudManager{m_device};
    Owned<RendererEditionManager> m_editionManager; // outside player mode
    Ref<GFXMaterial> m_terrainMaterial;             // set up anew for every pass
};

} // namespace Corvane::EngineCore
