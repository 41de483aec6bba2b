// A texture that the renderer fills by drawing a camera's view into it. The file stores only the desired size; the
// textures are made at run time to suit the render target. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {

class GFXRenderMap final : public Resource {
public:
    static constexpr Type kType = Type::RenderMap;

    // The factory's creator.
    static Ref<Resource> Create();
    GFXRenderMap();
    ~GFXRenderMap() override;

    // Upper bounds; the textures follow at the next AdjustSize.
    uint16_t GetDesiredWidth() const { return m_desiredWidth; }
    uint16_t GetDesiredHeight() const { return m_desiredHeight; }
    void SetDesiredWidth(uint16_t width) { m_desiredWidth = width; }
    void SetDesiredHeight(uint16_t height) { m_desiredHeight = height; }

    // Makes the textures square: the given size, rounded down to powers of two, or the desired one if that is less.
    bool AdjustSize(uint16_t width, uint16_t height);
    bool AdjustSizeToDesired() { return AdjustSize(m_desiredWidth, m_desiredHeight); }

    GFXTexture* GetColorTexture() const { return m_colorTexture.Get(); }

    // Null and 0 where the device cannot render into the map, which is then copied from the screen.
    GFXTexture* GetDepthTexture() const { return m_depthTexture.Get(); }
    uint32_t GetFramebuffer() const { return m_framebuffer; }

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override { return Load(); }
    [[nodiscard]] bool Save() override;

private:
    void CreateFramebuffer(uint16_t side);
    void DestroyFramebuffer();

    uint32_t m_reserved = 0; // only loaded and saved
    uint16_t m_desiredWidth = 256;
    uint16_t m_desiredHeight = 256;
    Ref<GFXTexture> m_colorTexture;
    Ref<GFXTexture> m_depthTexture;
    uint32_t m_framebuffer = 0;
};

} // namespace Corvane::EngineCore
