#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFramebufferTable.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {
namespace {

// The host's own surface may be a frame-buffer object too, so 0 cannot be assumed.
GLuint GetFramebufferBinding()
{
    GLint name = 0;
    gl.GetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return GLuint(name);
}

const char* DescribeStatus(GLenum status)
{
    switch (status) {
    case GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT: return "GL_FRAMEBUFFER_INCOMPLETE_MISSING_ATTACHMENT";
    case GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS: return "GL_FRAMEBUFFER_INCOMPLETE_DIMENSIONS";
    case GL_FRAMEBUFFER_UNSUPPORTED: return "GL_FRAMEBUFFER_UNSUPPORTED";
    default: return "GL FBO PROGRAMMING ERROR";
    }
}

bool CheckFramebufferStatus()
{
    const GLenum status = gl.CheckFramebufferStatus(GL_FRAMEBUFFER);
    if (status != GL_FRAMEBUFFER_COMPLETE)
        Log::Warning(LogCategory::Rendering, DescribeStatus(status));
    return status == GL_FRAMEBUFFER_COMPLETE;
}

void Attach(GLenum attachment, const GFXTexture& texture)
{
    if (texture.GetUsage() == GFXTextureUsage::DepthTarget)
        gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, texture.GetDeviceHandle());
    else
        gl.FramebufferTexture2D(GL_FRAMEBUFFER, attachment, GL_TEXTURE_2D, texture.GetDeviceHandle(), 0);
}

} // namespace

GLFramebufferTable::~GLFramebufferTable()
{
    End();
    if (!m_framebuffers.IsEmpty())
        gl.DeleteFramebuffers(GLsizei(m_framebuffers.GetCount()), m_framebuffers.GetKeys().data());
}

GLuint GLFramebufferTable::Create(const GFXTexture* color, const GFXTexture& depth)
{
    GLuint name = 0;
    gl.GenFramebuffers(1, &name);
    if (name == 0)
        return 0;

    const GLuint previous = GetFramebufferBinding();
    gl.BindFramebuffer(GL_FRAMEBUFFER, name);
    if (color)
        Attach(GL_COLOR_ATTACHMENT0, *color);
    Attach(GL_DEPTH_ATTACHMENT, depth);
    const bool complete = CheckFramebufferStatus();
    gl.BindFramebuffer(GL_FRAMEBUFFER, previous);

    const GFXTexture& surface = color ? *color : depth;
    if (complete && m_framebuffers.Add(name, {surface.GetWidth(), surface.GetHeight()}))
        return name;
    gl.DeleteFramebuffers(1, &name);
    return 0;
}

void GLFramebufferTable::Destroy(GLuint name)
{
    if (!m_framebuffers.Remove(name))
        return;
    if (name == m_bound)
        End();
    gl.DeleteFramebuffers(1, &name);
}

bool GLFramebufferTable::Begin(GLuint name)
{
    const SurfaceSize* size = m_framebuffers.Get(name);
    if (!size)
        return false;

    const GLuint previous = GetFramebufferBinding();
    gl.BindFramebuffer(GL_FRAMEBUFFER, name);
    if (!CheckFramebufferStatus()) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, previous);
        return false;
    }

    // A second one takes the place of the first, and End still returns to where the first began.
    if (m_bound == 0)
        m_saved = previous;
    m_bound = name;
    m_boundSize = *size;
    return true;
}

void GLFramebufferTable::End()
{
    if (std::exchange(m_bound, 0) != 0)
        gl.BindFramebuffer(GL_FRAMEBUFFER, m_saved);
}

} // namespace Corvane::EngineCore
