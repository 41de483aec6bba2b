#include "EngineCore/HighLevel/Rendering/RendererReflectionManager.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectReflectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"

namespace Corvane::EngineCore {

namespace {

// Their textures begin with the top row. Neither is built on this platform.
bool NeedsVerticalFlip(DriverType driver)
{
    return driver == DriverType{4} || driver == DriverType{5};
}

// What gives a pass into a square map the shape of the main view. A map that is drawn directly gets the target's own
// proportions from the camera's set-up, and one that is copied gets none.
float ComputeAspectCorrection(const GFXRenderTarget& target, const GFXRenderTarget::Viewport& mainViewport, bool direct,
                              int16_t screenRotation)
{
    if (!(mainViewport.width > 0))
        return 1;
    float correction = mainViewport.height / mainViewport.width;
    if (!direct)
        correction *= float(target.GetHeight()) / target.GetWidth();
    return std::abs(screenRotation) == 90 ? Math::InvIfNotNull(correction) : correction;
}

} // namespace

struct RendererReflectionManager::MapPass {
    ReflectorView::Kind kind;
    GFXRenderMap* map;
    const ObjectReflectorAttributes::View& settings;
    bool heightFog;
};

RendererReflectionManager::RendererReflectionManager(Renderer& renderer) : m_renderer(renderer)
{
    if (ObjectFactory* factory = Kernel::GetInstance().GetObjectFactory())
        m_camera = factory->CreateObject(ObjectType::Camera);
}

void RendererReflectionManager::RenderReflectorMaps(Scene& scene)
{
    const Object* oceanReflector = scene.GetOcean().GetReflectorObject();
    const ObjectTable& reflectors = scene.GetObjects(ObjectType::Reflector);
    if (!oceanReflector && reflectors.IsEmpty())
        return;

    // The camera is set up here as well, because it has no frustum yet in its first frame.
    Object* camera = scene.GetCurrentCamera();
    auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    if (!view || !m_camera || !m_renderer.GetDevice().GetCapabilities().renderToTexture ||
        !m_renderer.SetupCamera(*view))
        return;

    const ScenePass main{scene, *camera, *view};
    if (oceanReflector)
        RenderReflector(main, *oceanReflector);
    for (const Object& reflector : reflectors) {
        if (&reflector != oceanReflector && reflector.IsVisible() && GetClippingFade(reflector) > 0 &&
            reflector.IsInFrustum(main.GetFrustum()) && !m_renderer.GetOcclusionManager().IsOccluded(reflector))
            RenderReflector(main, reflector);
    }
}

void RendererReflectionManager::RenderReflector(const ScenePass& main, const Object& reflector)
{
    using enum ReflectorView::Kind;
    using enum ObjectReflectorAttributes::Option;

    const auto& attributes = *reflector.GetAttributes<ObjectReflectorAttributes>();
    const Plane plane = attributes.ComputePlane();
    if (plane.ComputePointSide(main.GetEye()) != Plane::Side::Front)
        return;

    const MapPass passes[] = {
        {Reflection, attributes.GetReflectionMap(), attributes.GetReflection(),
         attributes.HasOption(ReflectionHeightFog)},
        {Refraction, attributes.GetRefractionMap(), attributes.GetRefraction(),
         attributes.HasOption(RefractionHeightFog)},
    };
    for (const MapPass& pass : passes) {
        if (pass.map && pass.map->GetColorTexture())
            RenderMap(main, plane, pass);
    }
}

void RendererReflectionManager::RenderMap(const ScenePass& main, const Plane& plane, const MapPass& pass)
{
    GFXDevice& device = m_renderer.GetDevice();
    const GFXRenderTarget& target = *device.GetRenderTarget();
    const GFXRenderTarget::Viewport mainViewport = target.GetViewport();

    device.GetInputs().clearColor = pass.settings.clearColor;
    const ScopedMapFrame frame(device, *pass.map, ScopedMapFrame::Size::Desired);
    if (!frame)
        return;

    PlaceCamera(main.camera.GetTransform(), plane, pass.kind);

    auto& view = *m_camera->GetAttributes<ObjectCameraAttributes>();
    const ObjectCameraAttributes::Lens& mainLens = main.view.GetLens();
    ObjectCameraAttributes::Lens& lens = view.GetLens();
    lens.fieldOfView = mainLens.fieldOfView;
    lens.eyeShift = mainLens.eyeShift;
    lens.convergenceDistance = mainLens.convergenceDistance;
    lens.maxViewDistance = pass.settings.farDistance;
    lens.aspectRatioScale = mainLens.aspectRatioScale * ComputeAspectCorrection(target, mainViewport, frame.IsDirect(),
                                                                                device.GetOptions().screenRotation);

    const ReflectorView reflector{
        .kind = pass.kind,
        .clipPlane = pass.kind == ReflectorView::Kind::Reflection ? plane : Plane(-plane.normal, -plane.d),
        .fog = {.byHeight = pass.heightFog,
                .color = pass.settings.fogColor,
                .density = pass.settings.fogDensity,
                .heightBase = pass.settings.fogHeight},
    };

    const ScopedValue flip(device.GetOptions().flipY, NeedsVerticalFlip(device.GetDriverType()));
    view.SetRenderMap(pass.map);
    m_renderer.RenderScene(main.scene, *m_camera, &reflector);
    view.SetRenderMap(nullptr);
}

void RendererReflectionManager::PlaceCamera(const Transform& main, const Plane& plane, ReflectorView::Kind kind)
{
    Vector3 position = main.GetTranslation(Space::Global);
    Quaternion rotation = main.GetRotation(Space::Global);

    if (kind == ReflectorView::Kind::Reflection) {
        const auto mirror = [&](const Vector3& axis) { return axis.Reflect(plane.normal).Normalized(); };
        position -= plane.normal * (2 * plane.SignedDistanceTo(position));
        // Turned over, the mirrored frame is right-handed again, and so no triangle changes its winding.
        rotation.SetFromAxes(mirror(main.GetXAxis(Space::Global)), -mirror(main.GetYAxis(Space::Global)),
                             mirror(main.GetZAxis(Space::Global)));
    }

    m_camera->GetTransform().SetTranslation(position, Space::Global);
    m_camera->GetTransform().SetRotation(rotation, Space::Global);
    m_camera->Update(true);
}

} // namespace Corvane::EngineCore
