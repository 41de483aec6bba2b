// The order of a frame.
#include "EngineCore/HighLevel/Rendering/Renderer.h"

#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr GFXColor kMissingMaterialColor{0xFF00FFFF};

// As the player holds the screen.
float GetWidthOverHeight(const GFXRenderTarget& target, int16_t screenRotation)
{
    const float width = target.GetWidth();
    const float height = target.GetHeight();
    return std::abs(screenRotation) == 90 ? Math::DivideOrZero(height, width) : Math::DivideOrZero(width, height);
}

} // namespace

Owned<Renderer> Renderer::Create(GFXDevice& device)
{
    Owned<Renderer> renderer = MakeOwned<Renderer>({}, device);
    const bool complete = renderer && renderer->m_defaultMaterial && renderer->m_terrainMaterial &&
                          renderer->m_shapes.HasResources() && renderer->m_skyBox.HasResources() &&
                          renderer->m_ocean.HasResources() &&
                          (Kernel::GetInstance().IsPlayerMode() ||
                           (renderer->m_editionManager && renderer->m_editionManager->HasResources()));
    return complete ? std::move(renderer) : nullptr;
}

Renderer::Renderer(GFXDevice& device)
    : m_device(device),
      m_defaultMaterial(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>()),
      m_terrainMaterial(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>())
{
    if (m_defaultMaterial)
        m_defaultMaterial->SetEmissiveColor(kMissingMaterialColor);
    if (!Kernel::GetInstance().IsPlayerMode()) {
        m_editionManager = MakeOwned<RendererEditionManager>(MemoryTag::General, device);
        if (m_editionManager)
            m_editionManager->SetRenderer(this);
    }
}

bool Renderer::RenderFrame(Scene* scene, bool clear)
{
    const GFXRenderTarget* target = m_device.GetRenderTarget();
    if (Kernel::GetInstance().WillShutdown() || !target || target->GetWidth() == 0 || target->GetHeight() == 0)
        return false;

    if (scene)
        scene->PreRender();
    if (scene && scene->GetTerrain())
        scene->GetTerrain()->Render(scene->GetCurrentCamera());
    if (m_effectManager.IsSuspended())
        return true;

    SetClearColor(scene);
    if (scene)
        RenderRenderMaps(*scene);
    m_hudManager.RenderOutputs();
    if (scene)
        m_reflectionManager.RenderReflectorMaps(*scene);

    SetClearColor(scene);
    if (!m_device.BeginFrame(clear))
        return true;

    if (scene && scene->GetCurrentCamera() && !m_hudManager.IsScreenCoveredByOpaqueElement())
        RenderScene(*scene, *scene->GetCurrentCamera());
    // One eye of two leaves what the HUD collected to the other.
    m_hudManager.Draw(m_device.GetInputs().stereoEye == 0);
    m_effectManager.Draw(m_device);

    m_device.EndFrame();
    return true;
}

void Renderer::SetClearColor(const Scene* scene)
{
    m_device.GetInputs().clearColor = scene ? scene->GetEnvironment().background.color : GFXColor::Black();
}

void Renderer::RenderRenderMaps(Scene& scene)
{
    if (!m_device.GetCapabilities().renderToTexture)
        return;

    for (Object& camera : scene.GetObjects(ObjectType::Camera)) {
        auto& view = *camera.GetAttributes<ObjectCameraAttributes>();
        if (view.GetRenderMap() && view.GetRenderMap()->GetColorTexture() && camera.IsVisible())
            RenderRenderMap(scene, camera, view);
    }
}

void Renderer::RenderRenderMap(Scene& scene, Object& camera, ObjectCameraAttributes& view)
{
    const ScopedMapFrame frame(m_device, *view.GetRenderMap(), ScopedMapFrame::Size::FitTarget);
    if (!frame)
        return;

    // The map is square, but the camera is set up for the target's size even while the map is bound.
    const float toSquare = frame.IsDirect() ? GetWidthOverHeight(*m_device.GetRenderTarget(), 0) : 1;
    ObjectCameraAttributes::Lens& lens = view.GetLens();
    const ScopedValue aspect(lens.aspectRatioScale, lens.aspectRatioScale * toSquare);
    const ScopedValue eyeShift(lens.eyeShift, 0);
    RenderScene(scene, camera);
}

bool Renderer::RenderOverlayMovie(const MoviePicture& picture)
{
    GFXRenderTarget* target = m_device.GetRenderTarget();
    if (!target)
        return false;

    const ScopedViewport wholeTarget(*target);
    GFXOverlay& overlay = m_device.GetOverlay();
    if (!overlay.BeginOverlay())
        return true;

    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(false, false);
    overlay.DrawOverlayRectangle({.color = GFXColor::Black()});

    const GFXTexture* texture = picture.texture;
    if (texture && texture->GetWidth() != 0 && texture->GetHeight() != 0 && picture.width != 0 && picture.height != 0) {
        const Vector2 size(picture.width, picture.height);
        const float fit = GetWidthOverHeight(*target, m_device.GetOptions().screenRotation) * size.y / size.x;
        const Vector2 corner = fit < 1 ? Vector2(1, fit) : Vector2(1 / fit, 1);
        overlay.DrawOverlayRectangle({.min = -corner,
                                      .max = corner,
                                      .texture = texture,
                                      .uvScale = size / Vector2(texture->GetWidth(), texture->GetHeight())});
    }
    overlay.EndOverlay();
    return true;
}

} // namespace Corvane::EngineCore
