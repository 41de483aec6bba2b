// The half-size picture in which soft shadows are gathered and blurred before they are laid over the frame.
// Owned by the shadow manager; main thread only.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {

class SoftShadowMask {
public:
    explicit SoftShadowMask(GFXDevice& device) : m_device(device) {}
    SoftShadowMask(const SoftShadowMask&) = delete;
    ~SoftShadowMask() { Destroy(); }

    bool Exists() const { return m_depth != nullptr; }
    // For the current render target. A failure leaves nothing behind.
    bool Create();
    // Follows a change in the main render target's size. False when there is no mask afterwards.
    bool Adjust();
    void Destroy();

    GFXTexture* GetTexture() const { return m_mask.texture; }
    uint32_t GetFramebuffer() const { return m_mask.framebuffer; }
    void Blur();

private:
    struct Surface {
        Ref<GFXTexture> texture;
        uint32_t framebuffer = 0;
    };

    bool Build(const GFXRenderTarget& target, const char* verb);

    GFXDevice& m_device;
    Surface m_mask;
    Surface m_halfBlurred;
    Ref<GFXTexture> m_depth; // of both
};

} // namespace Corvane::EngineCore
