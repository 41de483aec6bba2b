#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXPostEffects.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint16_t kMinTargetSize = 16; // the smallest buffer is a sixteenth of it

// Null when the device will not have it.
Ref<GFXTexture> CreateTexture(const GFXRenderTarget& target, int shift, auto create)
{
    Ref<GFXTexture> texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
    const bool created =
        texture && create(*texture, uint16_t(target.GetWidth() >> shift), uint16_t(target.GetHeight() >> shift));
    return created ? texture : nullptr;
}

Ref<GFXTexture> CreateColor(const GFXRenderTarget& target, int shift)
{
    return CreateTexture(target, shift, [](GFXTexture& texture, uint16_t width, uint16_t height) {
        return texture.CreateColor(width, height, GFXTextureUsage::ColorTarget);
    });
}

Ref<GFXTexture> CreateDepth(const GFXRenderTarget& target, int shift, GFXTextureUsage usage)
{
    return CreateTexture(target, shift, [usage](GFXTexture& texture, uint16_t width, uint16_t height) {
        return texture.CreateDepth(width, height, usage);
    });
}

} // namespace

GFXPostEffects::GFXPostEffects(GFXRenderTarget& target) : m_target(target) {}

GFXPostEffects::~GFXPostEffects()
{
    ReleaseBuffers();
}

GFXDevice* GFXPostEffects::GetDevice() const
{
    return m_target.GetContext() ? m_target.GetContext()->GetDevice() : nullptr;
}

bool GFXPostEffects::SetupOffscreenBuffers(bool create)
{
    ReleaseBuffers();
    GFXDevice* device = GetDevice();
    if (!device || m_target.GetWidth() < kMinTargetSize || m_target.GetHeight() < kMinTargetSize)
        return false;
    const GFXDeviceCapabilities& capabilities = device->GetCapabilities();
    if (!capabilities.multiTextureCombine || !capabilities.SupportsNonPowerOfTwo() || !capabilities.framebufferObjects)
        return false;

    if (create)
        CreateBuffers(*device);
    return true;
}

void GFXPostEffects::CreateBuffers(GFXDevice& device)
{
    m_scene.color = CreateColor(m_target, 0);
    if (!m_scene.color)
        return;
    if (device.GetCapabilities().depthTextures)
        m_depthCopy = CreateDepth(m_target, 0, GFXTextureUsage::ColorTarget);

    m_scene.depth = CreateDepth(m_target, 0, GFXTextureUsage::DepthTarget);
    if (m_scene.depth)
        m_scene.framebuffer = device.CreateOffscreenFramebuffer(m_scene.color.Get(), m_scene.depth.Get());
    if (m_scene.framebuffer == 0)
        m_scene.depth = nullptr;
    CreateBlurBuffers(device);
}

void GFXPostEffects::CreateBlurBuffers(GFXDevice& device)
{
    constexpr int kShifts[BlurLevelCount] = {1, 2, 2, 4};
    for (int level = 0; level < BlurLevelCount; ++level) {
        Surface& surface = m_blur[level];
        surface.color = CreateColor(m_target, kShifts[level]);
        surface.depth = level == QuarterB ? m_blur[QuarterA].depth
                                          : CreateDepth(m_target, kShifts[level], GFXTextureUsage::DepthTarget);
        if (surface.color && surface.depth)
            surface.framebuffer = device.CreateFramebuffer(surface.color.Get(), surface.depth.Get());
    }
    if (std::ranges::none_of(m_blur, &Surface::framebuffer))
        m_blur = {};
}

// Once there are none, the device is not needed, and may be gone.
void GFXPostEffects::ReleaseBuffers()
{
    EndDirectRendering();
    if (m_scene.framebuffer != 0)
        GetDevice()->DestroyOffscreenFramebuffer(m_scene.framebuffer);
    for (Surface& surface : m_blur) {
        if (surface.framebuffer != 0)
            GetDevice()->DestroyFramebuffer(surface.framebuffer);
    }
    m_scene = {};
    m_blur = {};
    m_depthCopy = nullptr;
    m_hasMotionHistory = m_hasBloomHistory = false;
}

bool GFXPostEffects::IsAllowed(PostEffect effect) const
{
    const bool canBlur = m_scene.color && m_blur[Half].color;
    switch (effect) {
    case PostEffect::ColorLevels:
    case PostEffect::ColorSaturation: return true;
    case PostEffect::MotionBlur:
    case PostEffect::Monochrome:
    case PostEffect::Distortion:
    case PostEffect::Contrast: return m_scene.color.Get() != nullptr;
    case PostEffect::Bloom: return canBlur;
    case PostEffect::DepthBlur:
    case PostEffect::VelocityBlur: return canBlur && m_depthCopy;
    default: return false;
    }
}

void GFXPostEffects::SetPostEffectEnabled(PostEffect effect, bool enabled)
{
    m_enabled[size_t(effect)] = enabled && IsAllowed(effect);
}

} // namespace Corvane::EngineCore
