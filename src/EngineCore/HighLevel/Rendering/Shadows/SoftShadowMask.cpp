#include "EngineCore/HighLevel/Rendering/Shadows/SoftShadowMask.h"

#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

bool SoftShadowMask::Create()
{
    return m_device.GetRenderTarget() && Build(*m_device.GetRenderTarget(), "Created");
}

bool SoftShadowMask::Adjust()
{
    const GFXRenderTarget* target = m_device.GetMainRenderTarget();
    if (!Exists() || !target)
        return false;
    const GFXTexture& mask = *m_mask.texture;
    return (mask.GetWidth() == target->GetWidth() / 2 && mask.GetHeight() == target->GetHeight() / 2) ||
           Build(*target, "Adjusted");
}

bool SoftShadowMask::Build(const GFXRenderTarget& target, const char* verb)
{
    Destroy();
    const uint16_t width = target.GetWidth() / 2;
    const uint16_t height = target.GetHeight() / 2;
    ResourceFactory& factory = Resource::GetFactory();

    const auto build = [&](Surface& surface) {
        surface.texture = factory.CreateTemporaryResource<GFXTexture>();
        if (surface.texture && surface.texture->CreateColor(width, height, GFXTextureUsage::ColorTarget))
            surface.framebuffer = m_device.CreateFramebuffer(surface.texture, m_depth);
        return surface.framebuffer != 0;
    };

    m_depth = factory.CreateTemporaryResource<GFXTexture>();
    if (!m_depth || !m_depth->CreateDepth(width, height, GFXTextureUsage::DepthTarget) || !build(m_mask) ||
        !build(m_halfBlurred)) {
        Destroy();
        return false;
    }
    Log::MessageF(LogCategory::Rendering, "%s Soft Shadow Textures : %dx%d", verb, width, height);
    return true;
}

void SoftShadowMask::Destroy()
{
    for (Surface* surface : {&m_mask, &m_halfBlurred}) {
        if (surface->framebuffer != 0)
            m_device.DestroyFramebuffer(surface->framebuffer);
        surface->texture = nullptr;
    }
    m_depth = nullptr;
}

void SoftShadowMask::Blur()
{
    const ScopedCameraMatrices matrices(m_device);
    GFXScreenPasses& passes = m_device.GetScreenPasses();

    const auto blur = [&](auto drawPass, const Surface& from, const Surface& to) {
        if (!m_device.BeginRenderToTexture(to.framebuffer))
            return;
        if (passes.BeginPostEffect()) {
            (passes.*drawPass)(from.texture, PassBlend::Replace, 1);
            passes.EndPostEffect();
        }
        m_device.EndRenderToTexture();
    };
    blur(&GFXScreenPasses::DrawBlurPassHorizontal, m_mask, m_halfBlurred);
    blur(&GFXScreenPasses::DrawBlurPassVertical, m_halfBlurred, m_mask);
}

} // namespace Corvane::EngineCore
