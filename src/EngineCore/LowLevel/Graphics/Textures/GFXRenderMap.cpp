#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <bit>

namespace Corvane::EngineCore {
namespace {

constexpr uint8_t kVersion = 1;

uint16_t RoundDownToPowerOfTwo(uint16_t value)
{
    return std::bit_floor(std::max<uint16_t>(value, 1));
}

} // namespace

Ref<Resource> GFXRenderMap::Create()
{
    Ref<GFXRenderMap> map = MakeRef<GFXRenderMap>();
    if (!map)
        Log::Error(LogCategory::None, "Not enougth memory to allocate render map.");
    return map;
}

GFXRenderMap::GFXRenderMap() : Resource(kType), m_colorTexture(GetFactory().CreateTemporaryResource<GFXTexture>())
{
    SetSavable(true);
}

GFXRenderMap::~GFXRenderMap()
{
    DestroyFramebuffer();
}

bool GFXRenderMap::AdjustSize(uint16_t width, uint16_t height)
{
    const uint16_t side =
        std::min({RoundDownToPowerOfTwo(width), RoundDownToPowerOfTwo(height), m_desiredWidth, m_desiredHeight});
    if (m_colorTexture && m_colorTexture->GetWidth() == side && m_colorTexture->GetHeight() == side)
        return true;

    DestroyFramebuffer();
    m_colorTexture = GetFactory().CreateTemporaryResource<GFXTexture>();
    if (!m_colorTexture || !m_colorTexture->CreateColor(side, side, GFXTextureUsage::ColorTarget))
        return false;

    Log::MessageF(LogCategory::Rendering, "Resized RenderMap : %dx%d (desired : %dx%d)", side, side, m_desiredWidth,
                  m_desiredHeight);
    CreateFramebuffer(side);
    return true;
}

void GFXRenderMap::CreateFramebuffer(uint16_t side)
{
    // The colour texture was just made, so the device is there and initialised.
    GFXDevice& device = *GFXContext::Get().device;
    if (!device.GetCapabilities().framebufferObjects)
        return;

    Ref<GFXTexture> depth = GetFactory().CreateTemporaryResource<GFXTexture>();
    if (depth && depth->CreateDepth(side, side, GFXTextureUsage::DepthTarget))
        m_framebuffer = device.CreateFramebuffer(m_colorTexture, depth);
    if (m_framebuffer != 0)
        m_depthTexture = std::move(depth);
}

void GFXRenderMap::DestroyFramebuffer()
{
    GFXDevice* device = GFXContext::Get().device;
    if (device && m_framebuffer != 0)
        device->DestroyFramebuffer(m_framebuffer);
    m_framebuffer = 0;
    m_depthTexture = nullptr;
}

bool GFXRenderMap::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;
    file >> m_reserved >> m_desiredWidth >> m_desiredHeight;
    return FinishLoad(file);
}

bool GFXRenderMap::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;
    file << m_reserved << m_desiredWidth << m_desiredHeight;
    return FinishSave(file);
}

} // namespace Corvane::EngineCore
