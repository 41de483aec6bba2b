// What the device asks of the hardware. This class is itself the neutral back end, which creates nothing and draws
// nothing, so that the layers above see every feature as unsupported. Owned by the device; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Images/GFXPixelFormat.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/PrimitiveType.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/RenderStates.h"

#include <span>

namespace Corvane::EngineCore {

class GFXDeviceContext;
class GFXTexture;

enum class BufferKind : uint8_t { Vertex, Index };

// Render maps, shadow maps and blur passes draw into the first kind; the second holds a render target's own scene.
enum class FramebufferKind : uint8_t { RenderToTexture, Offscreen };

struct SurfaceSize {
    uint16_t width = 0;
    uint16_t height = 0;
};

struct TextureDescription {
    GFXPixelFormat format = GFXPixelFormat::None;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t levelCount = 1;
    std::span<const uint8_t> pixels; // every level, largest first; without any the content is undefined
    GFXPixelFormat pixelsFormat = format;
};

// A handle of 0 means none, and is what a failed creation gives.
class GFXBackend {
public:
    virtual ~GFXBackend() = default;

    // Fills and logs the capabilities that the back end was constructed with.
    [[nodiscard]] virtual bool InitCapabilities() { return false; }

    virtual uint32_t CreateTexture(const TextureDescription&) { return 0; }
    virtual bool UpdateTexture(uint32_t /*texture*/, int /*level*/, const PixelRectangle&,
                               std::span<const uint8_t> /*pixels*/, GFXPixelFormat)
    {
        return false;
    }
    virtual void DestroyTexture(uint32_t /*texture*/) {}
    virtual uint32_t CreateRenderbuffer(GFXPixelFormat, uint16_t /*width*/, uint16_t /*height*/) { return 0; }
    virtual void DestroyRenderbuffer(uint32_t /*renderbuffer*/) {}

    virtual uint32_t CreateBuffer(BufferKind, uint32_t /*byteSize*/, bool /*dynamic*/) { return 0; }
    virtual bool UpdateBuffer(uint32_t /*buffer*/, uint32_t /*byteOffset*/, std::span<const uint8_t>, bool /*discard*/)
    {
        return false;
    }
    virtual void DestroyBuffer(uint32_t /*buffer*/) {}

    virtual uint32_t CreateFramebuffer(FramebufferKind, const GFXTexture* /*color*/, const GFXTexture* /*depth*/)
    {
        return 0;
    }
    virtual void DestroyFramebuffer(FramebufferKind, uint32_t /*framebuffer*/) {}
    virtual bool BeginFramebuffer(FramebufferKind, uint32_t /*framebuffer*/) { return false; }
    virtual bool EndFramebuffer(FramebufferKind) { return false; }
    // Null while none of that kind is bound.
    virtual const SurfaceSize* GetBoundFramebufferSize(FramebufferKind) const { return nullptr; }

    // Both read the bound frame buffer. The copy takes the lower left corner that texture and surface share.
    virtual bool CopyFramebufferToTexture(const GFXTexture&, SurfaceSize) { return false; }
    virtual bool ReadPixels(const PixelRectangle&, std::span<uint8_t> /*rgba*/) { return false; }
    // Level 0 of a texture, bottom row first. False for what cannot be drawn into, such as compressed blocks.
    virtual bool ReadTexture(const GFXTexture&, std::span<uint8_t> /*rgba*/) { return false; }

    virtual bool CreateOcclusionQuery(uint32_t& /*query*/) { return false; }
    virtual bool BeginOcclusionQuery(uint32_t /*query*/) { return false; }
    virtual void EndOcclusionQuery(uint32_t /*query*/) {}
    virtual bool GetOcclusionQueryResult(uint32_t /*query*/, uint32_t& /*samplesPassed*/) { return false; }
    virtual void DestroyOcclusionQuery(uint32_t /*query*/) {}

    // For when the host may have changed the hardware's state: the next draw sends everything.
    virtual void ForgetSentStates() {}
    virtual bool BeginFrame() { return false; }
    virtual bool EndFrame() { return false; }
    virtual void Flush() {}
    virtual void Clear(ClearMask, GFXColor) {}
    virtual void ApplyStates(const GFXDeviceContext&) {}
    virtual void DrawArrays(GFXDeviceContext&, PrimitiveType, VertexRange) {}
    // With an index buffer of 0 the indices are in client memory.
    virtual void DrawIndexed(GFXDeviceContext&, PrimitiveType, uint32_t /*indexBuffer*/, const void* /*indices*/,
                             uint32_t /*count*/)
    {}
    // Draws again from the index buffer of the draw just made; of the context only the model matrix may have changed,
    // and on the fixed pipeline the lights with it. `mirrored` tells whether the last model matrix turned space inside
    // out: a new one that does otherwise would need the other faces culled. False, with nothing drawn, when it does,
    // and from a back end that has no such short cut.
    virtual bool RepeatTriangles(GFXDeviceContext&, uint32_t /*indexCount*/, bool /*mirrored*/) { return false; }
};

} // namespace Corvane::EngineCore
