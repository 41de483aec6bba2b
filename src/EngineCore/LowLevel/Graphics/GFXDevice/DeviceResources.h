// The textures, materials and buffers that the device makes for its own use. Rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/VertexRing.h"

#include <array>

namespace Corvane::EngineCore {

class GFXMaterial;
class GFXTexture;

class DeviceResources {
public:
    explicit DeviceResources(const GFXDeviceCapabilities& capabilities);
    ~DeviceResources();

    // The three below. They exist for as long as the device is initialised.
    bool CreateDefaultResources();
    GFXTexture* GetWhiteTexture() const { return m_whiteTexture.Get(); }
    GFXMaterial* GetDefaultMaterial() const { return m_defaultMaterial.Get(); }
    // The corners of the unit square, counter-clockwise from the origin and back to it.
    GFXVertexBuffer* GetOverlayQuadVertexBuffer() const { return m_overlayQuad.Get(); }

    // Makes the three below on first need; one that cannot be made stays null.
    void EnsureProjectorResources();
    GFXMaterial* GetProjectorMaterial() const { return m_projectorMaterial.Get(); }
    // White and mid-grey between a projector's near and far distances, transparent black outside.
    GFXTexture* GetProjectorAttenuationMap() const { return m_attenuationMap.Get(); }
    GFXTexture* GetProjectorAttenuationMap2() const { return m_attenuationMap2.Get(); }

    VertexRing& GetRing(VertexRingKind kind) { return m_rings[size_t(kind)]; }

    void ReleaseAll();

private:
    const GFXDeviceCapabilities& m_capabilities;
    Ref<GFXTexture> m_whiteTexture;
    Ref<GFXMaterial> m_defaultMaterial;
    Ref<GFXVertexBuffer> m_overlayQuad;
    Ref<GFXMaterial> m_projectorMaterial;
    Ref<GFXTexture> m_attenuationMap;
    Ref<GFXTexture> m_attenuationMap2;
    std::array<VertexRing, size_t(VertexRingKind::Count)> m_rings;
};

} // namespace Corvane::EngineCore
