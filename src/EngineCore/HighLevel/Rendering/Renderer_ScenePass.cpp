// The order of one scene pass.
#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/HighLevel/Rendering/PostEffectSetup.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

constexpr GFXColor kBackgroundTint{0x808080FF};

// Neither of these back ends is built on this platform.
constexpr DriverType kShiftsClipDepth{4};
constexpr DriverType kCannotClip{5};

// The camera's projection, with its near plane moved onto the given one.
Matrix44 ClipProjection(const ObjectCameraAttributes& view, const Plane& plane, DriverType driver)
{
    if (driver == kCannotClip)
        return view.GetProjectionMatrix();

    Matrix44 clip;
    clip.SetObliqueClipPlane(view.GetViewProjectionMatrix(), {plane.normal, plane.d});
    if (driver == kShiftsClipDepth && clip[14] < 0) {
        clip[6] = -clip[6];
        clip[14] += 1;
    }
    return view.GetProjectionMatrix() * clip;
}

bool IsOccluder(const RenderInfo& info)
{
    return info.instance->GetRenderFlags().Has(MeshRenderFlag::Occluder);
}

} // namespace

bool Renderer::RenderScene(Scene& scene, Object& camera, const ReflectorView* reflector)
{
    auto* view = camera.GetAttributes<ObjectCameraAttributes>();
    if (!view)
        return false;
    scene.UpdateObjectSector(camera);
    if (!SetupCamera(*view, reflector))
        return false;

    const ScenePass pass{scene, camera, *view, reflector};
    const bool mainView = pass.IsMainView();
    const SceneEnvironment& environment = scene.GetEnvironment();
    GFXPostEffects& postEffects = m_device.GetRenderTarget()->GetPostEffects();
    DrawInputs& inputs = m_device.GetInputs();

    m_device.ReleaseAllBindings();
    m_device.ResetMaterialOverrides();
    if (mainView) {
        m_shadowManager.ClearFrameLists();
        PrepareTerrainShadows(pass);
        SetupPostEffects(postEffects, pass);
        m_device.GetContext().SetStandingStencilTest(GetStereoStencil());
    }
    m_visibleSet.Build(pass);

    if (mainView)
        RenderBackground(environment);
    m_skyBox.Draw(m_device, pass);

    inputs.ambientColor = environment.ambientColor;
    SetupFog(pass);
    if (mainView && m_editionManager)
        m_editionManager->PrepareScenePass(&scene);
    DrawTerrainChunks(pass);
    DrawShapeRenderLists(pass);
    DrawTerrainVegetation(pass);
    DrawCurves();
    DrawEffects();
    m_visibleSet.Clear();
    inputs.ambientColor = {};

    if (mainView) {
        postEffects.ApplyPostEffects();
        m_device.GetContext().SetStandingStencilTest(std::nullopt);
        m_device.SetViewMatrix(view->GetViewMatrix(), &view->GetInverseViewMatrix());
        m_device.SetProjectionMatrix(view->GetProjectionMatrix());
        DrawEditionOverlays(scene, camera);
    }
    return true;
}

bool Renderer::DrawEditionOverlays(Scene& scene, const Object& camera)
{
    return scene.GetEditionManager() && m_editionManager && m_editionManager->Draw(scene, camera);
}

bool Renderer::SetupCamera(ObjectCameraAttributes& view, const ReflectorView* reflector)
{
    const GFXRenderTarget* target = m_device.GetRenderTarget();
    if (!target) {
        Log::Warning(LogCategory::Debug, "Renderer::SetupCamera ( ) failed");
        return false;
    }
    const std::optional<float> heightOverWidth = target->GetViewportRatio();
    if (!heightOverWidth)
        return false;
    view.ComputeProjectionMatrix(*heightOverWidth, GetScreenRotation(view, reflector));

    m_device.SetViewMatrix(view.GetViewMatrix(), &view.GetInverseViewMatrix());
    m_device.SetProjectionMatrix(reflector ? ClipProjection(view, reflector->clipPlane, m_device.GetDriverType())
                                           : view.GetProjectionMatrix());
    return true;
}

// A reflector's maps are sampled in screen space, so they turn with the screen; other maps stay upright.
int16_t Renderer::GetScreenRotation(const ObjectCameraAttributes& view, const ReflectorView* reflector) const
{
    const int16_t rotation = m_device.GetOptions().screenRotation;
    if (!reflector)
        return view.GetRenderMap() || m_device.IsRenderingToTexture() ? 0 : rotation;

    // A reflection is stored upside down, which reverses a quarter turn.
    return reflector->kind == ReflectorView::Kind::Reflection && std::abs(rotation) == 90 ? -rotation : rotation;
}

void Renderer::SetupFog(const ScenePass& pass)
{
    const SceneEnvironment::Fog& sceneFog = pass.scene.GetEnvironment().fog;
    FogSettings& fog = m_device.GetInputs().fog;
    fog = pass.reflector
              ? pass.reflector->fog
              : FogSettings{.color = sceneFog.color, .density = sceneFog.density, .heightBase = sceneFog.height};
    fog.start = pass.view.GetLens().minViewDistance;
    fog.end = pass.view.GetLens().maxViewDistance;
    fog.byHeight = pass.HasHeightFog();
    fog.enabled = !fog.byHeight;
}

void Renderer::RenderBackground(const SceneEnvironment& environment)
{
    if (!environment.backgroundTexture)
        return;

    const ScopedCameraMatrices matrices(m_device);
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(false, false);
    GFXOverlay& overlay = m_device.GetOverlay();
    if (!overlay.BeginOverlay())
        return;

    const SceneEnvironment::Background& background = environment.background;
    overlay.DrawOverlayRectangle({.color = kBackgroundTint,
                                  .texture = environment.backgroundTexture,
                                  .uvOffset = background.uvOffset,
                                  .uvScale = background.uvScale,
                                  .clampU = background.addressingModeU != 0,
                                  .clampV = background.addressingModeV != 0,
                                  .linearFiltering = background.filteringMode != 0});
    overlay.EndOverlay();
}

void Renderer::DrawShapeRenderLists(const ScenePass& pass)
{
    using enum ShapeRenderer::ListKind;
    const SceneLighting& lighting = m_visibleSet.GetLighting();

    // Occluders sort first.
    const std::span<const RenderInfo> opaque = m_visibleSet.GetOpaqueList();
    const size_t occluderCount = std::ranges::find_if_not(opaque, IsOccluder) - opaque.begin();
    m_shapes.DrawList(pass, lighting, opaque.first(occluderCount), Opaque);
    if (pass.IsMainView())
        m_occlusionManager.IssueQueries();
    m_shapes.DrawList(pass, lighting, opaque.subspan(occluderCount), Opaque);

    if (!pass.reflector)
        m_ocean.Draw(pass.scene.GetOcean());
    if (pass.IsMainView())
        m_shadowManager.Render(pass);

    m_shapes.DrawList(pass, lighting, m_visibleSet.GetTransparentList(), Blended);
    m_shapes.CleanUp();
}

} // namespace Corvane::EngineCore
