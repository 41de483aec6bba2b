// Settings, modes and shadow maps.
#include "EngineCore/HighLevel/Rendering/Shadows/RendererShadowManager.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

constexpr uint16_t kMinMapSize = 128;
constexpr uint32_t kMaxCascadeMapSize = 1024;

// None of them is built on this platform.
constexpr DriverType kDesktopBackEnds[] = {DriverType{1}, DriverType{7}};

// Sets the mode, and tells whether that changed it.
bool Switch(bool& mode, bool on, const char* onMessage, const char* offMessage)
{
    if (std::exchange(mode, on) == on)
        return false;
    Log::Message(LogCategory::Rendering, on ? onMessage : offMessage);
    return true;
}

} // namespace

RendererShadowManager::RendererShadowManager(GFXDevice& device)
    : m_device(device), m_casterMaterial(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>())
{
    if (!m_casterMaterial)
        return;
    m_casterMaterial->SetAmbientColor(GFXColor::Black());
    m_casterMaterial->SetDiffuseColor(GFXColor::Black());
}

RendererShadowManager::~RendererShadowManager()
{
    DestroyShadowTextures();
}

void RendererShadowManager::SetBufferSize(uint16_t size)
{
    m_requestedMapSize = std::max(size, kMinMapSize);
}

void RendererShadowManager::SetBufferCount(uint16_t count)
{
    m_requestedCascadeCount = uint8_t(std::clamp<uint16_t>(count, 1, ShadowSource::kMaxSlices));
}

void RendererShadowManager::SetPCFSampleCount(uint16_t count)
{
    m_sampleCount = !IsDesktopBackEnd() ? 0 : count >= 8 ? 8 : count >= 4 ? 4 : 0;
}

void RendererShadowManager::ClearFrameLists()
{
    m_casters.RemoveAll();
    m_receivers.RemoveAll();
    m_lights.RemoveAll();
    m_receiverEntries.RemoveAll();
    m_sourceCount = 0;
}

bool RendererShadowManager::IsDesktopBackEnd() const
{
    return std::ranges::count(kDesktopBackEnds, m_device.GetDriverType()) != 0;
}

bool RendererShadowManager::UpdateMode()
{
    if (!m_device.IsInitialized())
        return false;

    const GFXDeviceCapabilities& can = m_device.GetCapabilities();
    const DeviceOptions& options = m_device.GetOptions();
    const bool advanced = IsDesktopBackEnd() && can.framebufferObjects && can.depthTextures &&
                          options.useVertexPrograms && options.useFragmentPrograms;
    const bool cascades = m_cascadesAllowed && advanced && can.textureUnitCount >= ShadowSource::kMaxSlices;
    const bool soft = m_blurAllowed && advanced && can.fullNonPowerOfTwo;

    bool stale = Switch(m_cascadesActive, cascades, "Switching to CSM shadows", "Switching to TSM shadows");
    Switch(m_softActive, soft, "Switching to soft shadows", "Switching to hard shadows");

    const auto size =
        uint16_t(std::min<uint32_t>(m_requestedMapSize, cascades ? kMaxCascadeMapSize : can.maxTextureSize));
    stale |= std::exchange(m_mapSize, size) != size;
    stale |= std::exchange(m_cascadeCount, m_requestedCascadeCount) != m_requestedCascadeCount;
    if ((stale || !m_maps[0].texture) && !CreateShadowTextures())
        return false;

    if (!soft)
        m_softMask.Destroy();
    return !soft || m_softMask.Exists() || m_softMask.Create();
}

bool RendererShadowManager::CreateShadowTextures()
{
    DestroyShadowTextures();
    for (ShadowMap& map : std::span(m_maps, m_cascadesActive ? m_cascadeCount : 1)) {
        if (!CreateShadowTexture(map)) {
            DestroyShadowTextures();
            m_cascadesActive = false;
            return false;
        }
    }
    return true;
}

bool RendererShadowManager::CreateShadowTexture(ShadowMap& map)
{
    if (!m_device.GetCapabilities().framebufferObjects)
        return false;

    // A colour target, in that it is a texture which can be sampled and not a render buffer.
    map.texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
    if (map.texture && map.texture->CreateDepth16(m_mapSize, m_mapSize, GFXTextureUsage::ColorTarget))
        map.framebuffer = m_device.CreateFramebuffer(nullptr, map.texture);
    if (map.framebuffer == 0)
        return false;

    Log::MessageF(LogCategory::Rendering, "Created Depth Shadow Texture : %dx%d", m_mapSize, m_mapSize);
    return true;
}

void RendererShadowManager::DestroyShadowTextures()
{
    for (ShadowMap& map : m_maps) {
        if (map.framebuffer != 0)
            m_device.DestroyFramebuffer(map.framebuffer);
        map.texture = nullptr;
    }
}

} // namespace Corvane::EngineCore
