// Frames, targets and bindings.
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint8_t kMaxSwapInterval = 4;
constexpr float kMinViewportAspect = 0.01f;

} // namespace

GFXDevice::GFXDevice() : m_resources(m_capabilities), m_setup(m_inputs, m_capabilities, m_resources, m_programs) {}

GFXDevice::~GFXDevice()
{
    Destroy();
}

bool GFXDevice::IsFullScreen() const
{
    return m_mainRenderTarget && m_mainRenderTarget->GetWindow().fullScreen;
}

// Presenting frames is the host's business; it finds the value in the options.
void GFXDevice::SetSwapInterval(uint8_t interval)
{
    m_inputs.options.swapInterval = std::min(interval, kMaxSwapInterval);
}

void GFXDevice::UpdateTime()
{
    m_inputs.time = m_timer.Update();
}

bool GFXDevice::BeginFrame(bool clear)
{
    GFXDeviceContext& context = GetContext();
    if (!context.BeginFrame())
        return false;

    m_inFrame = true;
    if (clear)
        Clear(true, true, true);
    else
        SetupViewport(1);
    context.Reset();
    context.ApplyStates();
    return true;
}

bool GFXDevice::EndFrame()
{
    m_inFrame = false;
    m_inputs.fog.enabled = false;
    m_inputs.overrides.maps = {};
    ReleaseDrawBindings();

    GFXDeviceContext& context = GetContext();
    context.Reset();
    context.ApplyStates();
    return context.EndFrame();
}

bool GFXDevice::Clear(bool color, bool depth, bool stencil, GFXColor clearColor)
{
    SetupViewport(1);
    GetContext().Clear({color, depth, stencil}, clearColor);
    return true;
}

bool GFXDevice::SetRenderTarget(GFXRenderTarget* target)
{
    if (target == m_renderTarget)
        return true;

    ReleaseDrawBindings();
    m_inputs.jointMatrices.RemoveAll();
    // The old target's context has to outlive the switch.
    const Ref<GFXRenderTarget> previous = std::exchange(m_renderTarget, target);
    return GFXDeviceContext::MakeCurrent(target ? target->GetContext() : nullptr);
}

SurfaceSize GFXDevice::GetSurfaceSize() const
{
    for (FramebufferKind kind : {FramebufferKind::RenderToTexture, FramebufferKind::Offscreen})
        if (const SurfaceSize* size = m_backend->GetBoundFramebufferSize(kind))
            return *size;
    const GFXDeviceContext* context = m_renderTarget ? m_renderTarget->GetContext() : nullptr;
    return context ? SurfaceSize{context->GetWidth(), context->GetHeight()} : SurfaceSize{};
}

void GFXDevice::SetupViewport(float aspectScale)
{
    const SurfaceSize surface = GetSurfaceSize();
    const GFXRenderTarget::Viewport area = m_renderTarget ? m_renderTarget->GetViewport() : GFXRenderTarget::Viewport{};
    const float width = surface.width * area.width;
    const float height = surface.height * area.height;
    m_viewport = {Saturate<uint16_t>(surface.width * area.x), Saturate<uint16_t>(surface.height * area.y),
                  Saturate<uint16_t>(width), Saturate<uint16_t>(height)};
    GetContext().viewport = m_viewport;

    const float aspect = width > 0 ? aspectScale * height / width : 0;
    m_viewportAspect = aspect >= kMinViewportAspect ? aspect : 1;
    if (std::abs(m_inputs.options.screenRotation) == 90)
        m_viewportAspect = 1 / m_viewportAspect;
}

void GFXDevice::SetViewMatrix(const Matrix44& view, const Matrix44* aux)
{
    m_inputs.auxView = aux ? *aux : view;
    m_inputs.view = view;

    CameraFrame& camera = m_inputs.camera;
    Vector3 translation;
    const bool decomposed = view.Decompose(translation, camera.rotation, camera.scale, camera.shear);
    const Quaternion turn = decomposed ? camera.rotation : Quaternion();
    camera.right = turn.TransformVector(Vector3::UnitX());
    camera.up = turn.TransformVector(Vector3::UnitY());
    camera.forward = turn.TransformVector(Vector3::UnitZ());
    if (decomposed)
        camera.position = turn.TransformVector(-translation);
}

void GFXDevice::SetLightMapTextureCoordinates(const Vector2& offset, const Vector2& scale)
{
    using Animation = TextureMappingModifier::Animation;
    TextureMappingModifier& modifier = m_inputs.lightMapModifier;
    const auto hold = [&modifier](Animation animation, WaveFunction& wave, float value) {
        modifier.animations.Set(animation, value != 0);
        wave.base = value;
    };
    hold(Animation::OffsetU, modifier.offsetU, offset.x);
    hold(Animation::OffsetV, modifier.offsetV, offset.y);
    hold(Animation::ScaleU, modifier.scaleU, scale.x);
    hold(Animation::ScaleV, modifier.scaleV, scale.y);
}

void GFXDevice::SetColorWriteEnable(bool write)
{
    GetContext().states.colorWrite = m_inputs.colorWrite = write;
}

void GFXDevice::SetDepthTestAndWriteEnable(bool test, bool write)
{
    RenderStates& states = GetContext().states;
    states.depthTest = m_inputs.depthTest = test;
    states.depthWrite = m_inputs.depthWrite = write;
}

bool GFXDevice::SetShadowBufferCount(uint8_t count)
{
    m_inputs.shadows.bufferCount = std::min<uint8_t>(count, ShadowSettings::kCascadeCount);
    return m_driver != nullptr;
}

void GFXDevice::AddLight(const GFXLight& light)
{
    if (!IsBlack(light.color))
        (light.kind == GFXLight::Kind::Directional ? m_inputs.directionalLights : m_inputs.pointLights).Add(&light);
    m_lastDraw.lightsTouched = true;
}

void GFXDevice::RemoveAllLights()
{
    m_inputs.directionalLights.RemoveAll();
    m_inputs.pointLights.RemoveAll();
    m_lastDraw.lightsTouched = true;
}

void GFXDevice::AddProjector(const GFXProjector& projector)
{
    m_inputs.projectors.Add(projector);
}

void GFXDevice::RemoveAllProjectors()
{
    m_inputs.projectors.RemoveAll();
}

void GFXDevice::ReleaseDrawBindings()
{
    SetMaterial(nullptr);
    SetVertexBuffer(nullptr);
    SetColorVertexBuffer(nullptr);
    SetTangentVertexBuffer(nullptr);
    SetLightMapVertexBuffer(nullptr);
    SetIndexBuffer(nullptr);
    SetLightMapTexture(nullptr);
    RemoveAllLights();
}

void GFXDevice::ReleaseAllBindings()
{
    ReleaseDrawBindings();
    RemoveAllProjectors();
    m_inputs.overrides.maps = {};
    m_inputs.jointMatrices.RemoveAll();
    for (ShadowSettings::Cascade& cascade : m_inputs.shadows.cascades)
        cascade.texture = cascade.depthTexture = cascade.platformMap = nullptr;
    m_setup.ResetDrawStates();
}

void GFXDevice::DestroyTexture(uint32_t texture)
{
    // The next texture may get the same handle.
    for (TextureStage& stage : GetContext().stages)
        if (stage.texture == texture)
            stage.texture = 0;
    m_backend->DestroyTexture(texture);
}

uint32_t GFXDevice::CreateFramebuffer(const GFXTexture* color, const GFXTexture* depth)
{
    return m_backend->CreateFramebuffer(FramebufferKind::RenderToTexture, color, depth);
}

void GFXDevice::DestroyFramebuffer(uint32_t& framebuffer)
{
    m_backend->DestroyFramebuffer(FramebufferKind::RenderToTexture, std::exchange(framebuffer, 0));
}

bool GFXDevice::BeginRenderToTexture(uint32_t framebuffer)
{
    return m_backend->BeginFramebuffer(FramebufferKind::RenderToTexture, framebuffer);
}

bool GFXDevice::EndRenderToTexture()
{
    return m_backend->EndFramebuffer(FramebufferKind::RenderToTexture);
}

bool GFXDevice::IsRenderingToTexture() const
{
    return m_backend->GetBoundFramebufferSize(FramebufferKind::RenderToTexture) != nullptr;
}

uint32_t GFXDevice::CreateOffscreenFramebuffer(const GFXTexture* color, const GFXTexture* depth)
{
    return m_backend->CreateFramebuffer(FramebufferKind::Offscreen, color, depth);
}

void GFXDevice::DestroyOffscreenFramebuffer(uint32_t& framebuffer)
{
    m_backend->DestroyFramebuffer(FramebufferKind::Offscreen, std::exchange(framebuffer, 0));
}

bool GFXDevice::BeginOffscreenTarget(uint32_t framebuffer)
{
    return m_backend->BeginFramebuffer(FramebufferKind::Offscreen, framebuffer);
}

bool GFXDevice::EndOffscreenTarget()
{
    return m_backend->EndFramebuffer(FramebufferKind::Offscreen);
}

} // namespace Corvane::EngineCore
