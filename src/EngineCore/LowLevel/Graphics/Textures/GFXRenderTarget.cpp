#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceContext.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXPixelBuffer.h"

namespace Corvane::EngineCore {
namespace {

// Makes a target its device's current one for the length of a scope.
class ScopedRenderTarget {
public:
    ScopedRenderTarget(GFXDevice& device, GFXRenderTarget& target)
        : m_device(device), m_target(target), m_previous(device.GetRenderTarget())
    {
        if (m_previous != &m_target)
            m_device.SetRenderTarget(&m_target);
    }
    ScopedRenderTarget(const ScopedRenderTarget&) = delete;
    ~ScopedRenderTarget()
    {
        if (m_previous != &m_target)
            m_device.SetRenderTarget(m_previous);
    }

private:
    GFXDevice& m_device;
    GFXRenderTarget& m_target;
    Ref<GFXRenderTarget> m_previous;
};

} // namespace

GFXRenderTarget::GFXRenderTarget() = default;

GFXRenderTarget::GFXRenderTarget(Owned<GFXDeviceContext> context, const Window& window)
    : m_window(window), m_context(std::move(context))
{}

GFXRenderTarget::~GFXRenderTarget() = default;

uint16_t GFXRenderTarget::GetWidth() const
{
    return m_context ? m_context->GetWidth() : 0;
}

uint16_t GFXRenderTarget::GetHeight() const
{
    return m_context ? m_context->GetHeight() : 0;
}

std::optional<float> GFXRenderTarget::GetViewportRatio() const
{
    constexpr float kMinViewportWidth = 0.001f;
    if (GetWidth() == 0 || GetHeight() == 0 || m_viewport.width < kMinViewportWidth)
        return std::nullopt;
    return (GetHeight() * m_viewport.height) / (GetWidth() * m_viewport.width);
}

bool GFXRenderTarget::SetOrigin(uint16_t x, uint16_t y)
{
    if (m_window.handle && m_context) {
        m_window.x = x;
        m_window.y = y;
    }
    return true;
}

bool GFXRenderTarget::SetSize(uint16_t width, uint16_t height)
{
    if (!m_context || (width == GetWidth() && height == GetHeight()))
        return false;

    m_context->SetSize(width, height);
    m_postEffects.SetupOffscreenBuffers(true);
    return true;
}

bool GFXRenderTarget::ReadPixels(GFXPixelBuffer* buffer, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    GFXDevice* device = m_context ? m_context->GetDevice() : nullptr;
    if (!device || !buffer || x >= GetWidth() || y >= GetHeight())
        return false;

    width = std::min<uint16_t>(width, GetWidth() - x);
    height = std::min<uint16_t>(height, GetHeight() - y);
    if (buffer->GetPixelCount() < uint32_t{width} * height)
        return false;

    const ScopedRenderTarget current(*device, *this);
    const PixelRectangle area{x, y, width, height};
    if (buffer->GetFormat() == GFXPixelBufferFormat::RGBA)
        return device->GetBackend().ReadPixels(area, buffer->GetData());

    // RGBA is the one layout that all hardware reads back.
    std::optional<Image> frame = Image::Allocate(width, height, GFXPixelFormat::RGBA);
    return frame && device->GetBackend().ReadPixels(area, frame->pixels) &&
           ConvertPixelFormat(width, height, frame->pixels, frame->format, buffer->GetData(), buffer->GetPixelFormat());
}

bool GFXRenderTarget::CopyToTexture(GFXTexture* texture)
{
    GFXDevice* device = m_context ? m_context->GetDevice() : nullptr;
    if (!device || !texture)
        return false;

    const ScopedRenderTarget current(*device, *this);
    return device->GetBackend().CopyFramebufferToTexture(*texture, {GetWidth(), GetHeight()});
}

} // namespace Corvane::EngineCore
