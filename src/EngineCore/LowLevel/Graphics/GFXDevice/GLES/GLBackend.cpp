#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLBackend.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLCapabilities.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

namespace Corvane::EngineCore {
namespace {

// The device has refused every other type by now.
GLenum ToGL(PrimitiveType type)
{
    static constexpr GLenum kModes[] = {GL_TRIANGLES, GL_TRIANGLE_STRIP, GL_TRIANGLE_FAN, GL_LINES, GL_LINE_STRIP};
    return kModes[size_t(type)];
}

bool AreAttachable(FramebufferKind kind, const GFXTexture* color, const GFXTexture& depth)
{
    if (!color)
        return kind == FramebufferKind::RenderToTexture && depth.GetUsage() == GFXTextureUsage::ColorTarget;

    const bool colorIsTarget = color->GetUsage() == GFXTextureUsage::ColorTarget;
    const bool depthIsTarget = depth.GetUsage() == GFXTextureUsage::DepthTarget;
    return kind == FramebufferKind::Offscreen ? colorIsTarget && depthIsTarget : colorIsTarget || depthIsTarget;
}

// The framebuffer bound. Its samples cannot be read as they are.
bool IsMultisampled()
{
    GLint sampleBuffers = 0;
    gl.GetIntegerv(GL_SAMPLE_BUFFERS, &sampleBuffers);
    return sampleBuffers != 0;
}

// Reads or copies the pixels of the framebuffer bound; those of a multisampled one once the host has averaged its
// samples. What is drawn afterwards still goes into the multisampled one.
template <class Read>
bool ReadFramebuffer(Read read)
{
    if (!IsMultisampled())
        return read();
    if (!Platform::BeginReadingSamples())
        return false;
    const bool done = read();
    Platform::EndReadingSamples();
    return done;
}

} // namespace

GLBackend::GLBackend(DriverType type, GFXDeviceCapabilities& capabilities)
    : m_capabilities(capabilities), m_textures(capabilities), m_buffers(capabilities), m_type(type)
{}

GLBackend::~GLBackend()
{
    if (!m_renderbuffers.IsEmpty())
        gl.DeleteRenderbuffers(GLsizei(m_renderbuffers.GetCount()), m_renderbuffers.GetData());
}

bool GLBackend::InitCapabilities()
{
    m_capabilities = ReadGLCapabilities(m_type);
    LogGLCapabilities(m_type, m_capabilities);

    // Packs made for phones may hold nothing else, so the format is offered even where it must be decoded.
    m_textures.SetNativePVRTC(std::exchange(m_capabilities.pvrtcTextures, true));
    return true;
}

uint32_t GLBackend::CreateRenderbuffer(GFXPixelFormat format, uint16_t width, uint16_t height)
{
    GLuint name = 0;
    if (m_capabilities.framebufferObjects && std::max(width, height) <= m_capabilities.maxTextureSize)
        gl.GenRenderbuffers(1, &name);
    if (name == 0)
        return 0;
    if (m_renderbuffers.Add(name) == kNoIndex) {
        gl.DeleteRenderbuffers(1, &name);
        return 0;
    }

    const GLenum storage = format == GFXPixelFormat::Depth24 ? GL_DEPTH_COMPONENT24_OES : GL_DEPTH_COMPONENT16;
    gl.BindRenderbuffer(GL_RENDERBUFFER, name);
    gl.RenderbufferStorage(GL_RENDERBUFFER, storage, width, height);
    gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    return name;
}

void GLBackend::DestroyRenderbuffer(uint32_t renderbuffer)
{
    if (m_renderbuffers.Remove(renderbuffer))
        gl.DeleteRenderbuffers(1, &renderbuffer);
}

void GLBackend::DestroyBuffer(uint32_t buffer)
{
    m_buffers.Destroy(buffer);
    // GL has detached it from the arrays, and may give its name to the next buffer.
    ForgetArrays();
}

uint32_t GLBackend::CreateFramebuffer(FramebufferKind kind, const GFXTexture* color, const GFXTexture* depth)
{
    if (!m_capabilities.framebufferObjects || !depth || !AreAttachable(kind, color, *depth))
        return 0;
    return GetTable(kind).Create(color, *depth);
}

bool GLBackend::BeginFramebuffer(FramebufferKind kind, uint32_t framebuffer)
{
    if (kind == FramebufferKind::Offscreen && GetBoundFramebufferSize(FramebufferKind::RenderToTexture))
        return false;
    return GetTable(kind).Begin(framebuffer);
}

bool GLBackend::EndFramebuffer(FramebufferKind kind)
{
    GetTable(kind).End();
    return true;
}

bool GLBackend::CopyFramebufferToTexture(const GFXTexture& texture, SurfaceSize surface)
{
    // A depth target's handle names a render buffer, and may equal the name of some texture.
    return texture.GetUsage() != GFXTextureUsage::DepthTarget &&
           ReadFramebuffer([&] { return m_textures.CopyFromFramebuffer(texture.GetDeviceHandle(), surface); });
}

bool GLBackend::ReadPixels(const PixelRectangle& region, std::span<uint8_t> rgba)
{
    if (region.width < 0 || region.height < 0 || rgba.size() < uint64_t(region.width) * uint64_t(region.height) * 4)
        return false;
    return ReadFramebuffer([&] {
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(region.x, region.y, region.width, region.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        return true;
    });
}

bool GLBackend::ReadTexture(const GFXTexture& texture, std::span<uint8_t> rgba)
{
    const uint16_t width = texture.GetWidth();
    const uint16_t height = texture.GetHeight();
    if (!m_capabilities.framebufferObjects || texture.GetDeviceHandle() == 0 ||
        texture.GetUsage() == GFXTextureUsage::DepthTarget || !IsByteLayout(texture.GetFormat()) ||
        rgba.size() < uint64_t(width) * height * 4)
        return false;

    GLint previous = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    GLuint framebuffer = 0;
    gl.GenFramebuffers(1, &framebuffer);
    if (framebuffer == 0)
        return false;
    gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture.GetDeviceHandle(), 0);
    const bool complete = gl.CheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    if (complete) {
        gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    gl.BindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
    gl.DeleteFramebuffers(1, &framebuffer);
    return complete;
}

void GLBackend::ForgetSentStates()
{
    m_raster = {};
    m_textures.ForgetBindings();
    m_buffers.ForgetBindings();
    ForgetArrays();
}

// The host finds no array of ours enabled: their memory may be gone by the time it draws.
bool GLBackend::EndFrame()
{
    DisableArrays();
    m_buffers.Bind(BufferKind::Vertex, 0);
    m_buffers.Bind(BufferKind::Index, 0);
    m_textures.Activate(0);
    return true;
}

void GLBackend::DrawArrays(GFXDeviceContext& context, PrimitiveType type, VertexRange range)
{
    if (PrepareDraw(context))
        gl.DrawArrays(ToGL(type), GLint(range.first), GLsizei(range.count));
}

void GLBackend::DrawIndexed(GFXDeviceContext& context, PrimitiveType type, uint32_t indexBuffer, const void* indices,
                            uint32_t count)
{
    if (!PrepareDraw(context))
        return;
    m_buffers.Bind(BufferKind::Index, indexBuffer);
    gl.DrawElements(ToGL(type), GLsizei(count), GL_UNSIGNED_SHORT, indices);
}

} // namespace Corvane::EngineCore
