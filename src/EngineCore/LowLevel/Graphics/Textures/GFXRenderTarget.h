// The surface into which a frame is drawn: the window's frame buffer with its device context.
// The back end creates it with the window; the device and the kernel hold references. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXPostEffects.h"

#include <cstdint>
#include <optional>

namespace Corvane::EngineCore {

class GFXDeviceContext;
class GFXPixelBuffer;
class GFXTexture;

class GFXRenderTarget final : public RefCounter {
public:
    // The drawn area, in fractions of the target.
    struct Viewport {
        float x = 0.0f;
        float y = 0.0f;
        float width = 1.0f;
        float height = 1.0f;
    };

    struct Window {
        void* handle = nullptr; // the host's; never followed
        uint16_t x = 0;         // where the view lies in the window, in pixels
        uint16_t y = 0;
        bool fullScreen = false;
        bool windowed = false;
    };

    GFXRenderTarget();
    GFXRenderTarget(Owned<GFXDeviceContext> context, const Window& window);
    ~GFXRenderTarget() override;

    GFXDeviceContext* GetContext() const { return m_context.get(); }
    const Window& GetWindow() const { return m_window; }

    const Viewport& GetViewport() const { return m_viewport; }
    void SetViewport(const Viewport& viewport) { m_viewport = viewport; }

    // In pixels; 0 without a context.
    uint16_t GetWidth() const;
    uint16_t GetHeight() const;
    // The height of the drawn area over its width. Nothing when it has collapsed.
    std::optional<float> GetViewportRatio() const;

    // Ignored unless the target has both its window handle and its context. Always true.
    bool SetOrigin(uint16_t x, uint16_t y);

    // Rebuilds the off-screen buffers. False without a context, and when the size is the current one.
    bool SetSize(uint16_t width, uint16_t height);

    // Rows arrive bottom first. The buffer must hold width x height pixels.
    bool ReadPixels(GFXPixelBuffer* buffer, uint16_t x, uint16_t y, uint16_t width, uint16_t height);
    bool CopyToTexture(GFXTexture* texture);

    GFXPostEffects& GetPostEffects() { return m_postEffects; }

private:
    Viewport m_viewport;
    Window m_window;
    Owned<GFXDeviceContext> m_context;
    GFXPostEffects m_postEffects{*this}; // reaches the device through the context, so it goes first
};

} // namespace Corvane::EngineCore
