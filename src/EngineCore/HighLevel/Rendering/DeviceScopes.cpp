#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"

#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kFirstStereoEye = 1;

} // namespace

ScopedMapFrame::ScopedMapFrame(GFXDevice& device, GFXRenderMap& map, Size size)
    : m_device(device), m_target(*device.GetRenderTarget()), m_map(map), m_viewport(m_target)
{
    const uint16_t width = m_target.GetWidth();
    const uint16_t height = m_target.GetHeight();

    if (device.GetCapabilities().framebufferObjects) {
        const bool sized = size == Size::Desired ? map.AdjustSizeToDesired() : map.AdjustSize(width, height);
        m_direct = sized && map.GetFramebuffer() != 0 && device.BeginRenderToTexture(map.GetFramebuffer());
    }

    if (m_direct) {
        device.GetInputs().textureBeingDrawn = map.GetColorTexture();
    } else {
        // The frame is cleared and drawn over the whole target, which holds the first eye by now. The map keeps what
        // that eye's frame put into it.
        if (device.GetInputs().stereoEye > kFirstStereoEye || !map.AdjustSize(width, height))
            return;
        // A hair more, so that the viewport does not lose a pixel when it is truncated.
        const GFXTexture& texture = *map.GetColorTexture();
        m_target.SetViewport({.width = std::min((texture.GetWidth() + 1e-3f) / width, 1.0f),
                              .height = std::min((texture.GetHeight() + 1e-3f) / height, 1.0f)});
    }
    m_begun = device.BeginFrame(true);
}

ScopedMapFrame::~ScopedMapFrame()
{
    if (m_begun)
        m_device.EndFrame();

    if (m_direct) {
        m_device.GetInputs().textureBeingDrawn = nullptr;
        m_device.EndRenderToTexture();
    } else if (m_begun) {
        m_target.CopyToTexture(m_map.GetColorTexture());
    }
}

} // namespace Corvane::EngineCore
