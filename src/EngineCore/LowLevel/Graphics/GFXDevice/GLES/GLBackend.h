// What the two OpenGL ES back ends share: the GL objects, the raster states and the draw calls.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLBuffers.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFramebufferTable.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLRasterStates.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLTextures.h"

namespace Corvane::EngineCore {

class GLBackend : public GFXBackend {
public:
    ~GLBackend() override;

    [[nodiscard]] bool InitCapabilities() override;

    uint32_t CreateTexture(const TextureDescription& description) final { return m_textures.Create(description); }
    bool UpdateTexture(uint32_t texture, int level, const PixelRectangle& region, std::span<const uint8_t> pixels,
                       GFXPixelFormat format) final
    {
        return m_textures.Update(texture, level, region, pixels, format);
    }
    void DestroyTexture(uint32_t texture) final { m_textures.Destroy(texture); }
    uint32_t CreateRenderbuffer(GFXPixelFormat format, uint16_t width, uint16_t height) final;
    void DestroyRenderbuffer(uint32_t renderbuffer) final;

    uint32_t CreateBuffer(BufferKind kind, uint32_t byteSize, bool dynamic) final
    {
        return m_buffers.Create(kind, byteSize, dynamic);
    }
    bool UpdateBuffer(uint32_t buffer, uint32_t byteOffset, std::span<const uint8_t> data, bool discard) final
    {
        return m_buffers.Update(buffer, byteOffset, data, discard);
    }
    void DestroyBuffer(uint32_t buffer) final;

    uint32_t CreateFramebuffer(FramebufferKind kind, const GFXTexture* color, const GFXTexture* depth) final;
    void DestroyFramebuffer(FramebufferKind kind, uint32_t framebuffer) final { GetTable(kind).Destroy(framebuffer); }
    bool BeginFramebuffer(FramebufferKind kind, uint32_t framebuffer) final;
    bool EndFramebuffer(FramebufferKind kind) final;
    const SurfaceSize* GetBoundFramebufferSize(FramebufferKind kind) const final
    {
        return m_framebuffers[size_t(kind)].GetBoundSize();
    }

    bool CopyFramebufferToTexture(const GFXTexture& texture, SurfaceSize surface) final;
    bool ReadPixels(const PixelRectangle& region, std::span<uint8_t> rgba) final;
    bool ReadTexture(const GFXTexture& texture, std::span<uint8_t> rgba) final;

    void ForgetSentStates() override;
    bool BeginFrame() override { return true; }
    bool EndFrame() final;
    void Flush() final { gl.Flush(); }
    void Clear(ClearMask mask, GFXColor color) final { m_raster.Clear(mask, color); }
    void DrawArrays(GFXDeviceContext& context, PrimitiveType type, VertexRange range) final;
    void DrawIndexed(GFXDeviceContext& context, PrimitiveType type, uint32_t indexBuffer, const void* indices,
                     uint32_t count) final;

protected:
    GLBackend(DriverType type, GFXDeviceCapabilities& capabilities);

    // Sends what only a draw needs. False when there is nothing to draw with.
    virtual bool PrepareDraw(GFXDeviceContext& context) = 0;
    // Vertex arrays stay enabled from one draw to the next.
    virtual void DisableArrays() = 0;
    virtual void ForgetArrays() = 0;

    GFXDeviceCapabilities& m_capabilities;
    GLTextures m_textures;
    GLBuffers m_buffers;
    GLRasterStates m_raster;

private:
    GLFramebufferTable& GetTable(FramebufferKind kind) { return m_framebuffers[size_t(kind)]; }

    DriverType m_type;
    Array<GLuint> m_renderbuffers;
    std::array<GLFramebufferTable, 2> m_framebuffers;
};

} // namespace Corvane::EngineCore
