#include "platform/linux/MultisampleFramebuffer.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <GLES3/gl3.h>

#include <algorithm>

namespace Corvane::Linux {

namespace {

constexpr EGLint kHelperVersion = 3;

template <class Function>
void Find(Function& function, const char* name)
{
    function = reinterpret_cast<Function>(eglGetProcAddress(name));
}

} // namespace

// Those of the helper, and those of the engine's context, which for OpenGL ES 1.1 have other names.
struct MultisampleFramebuffer::Functions {
    PFNGLGENRENDERBUFFERSPROC genRenderbuffers;
    PFNGLBINDRENDERBUFFERPROC bindRenderbuffer;
    PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC renderbufferStorageMultisample;
    PFNGLGETRENDERBUFFERPARAMETERIVPROC getRenderbufferParameteriv;
    PFNGLDELETERENDERBUFFERSPROC deleteRenderbuffers;
    PFNGLGENFRAMEBUFFERSPROC genFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC bindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC framebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC checkFramebufferStatus;
    PFNGLDELETEFRAMEBUFFERSPROC deleteFramebuffers;
    PFNGLBLITFRAMEBUFFERPROC blitFramebuffer;
    PFNGLGETINTEGERVPROC getIntegerv;
    PFNGLREADPIXELSPROC readPixels;

    PFNGLGENFRAMEBUFFERSPROC engineGenFramebuffers;
    PFNGLBINDFRAMEBUFFERPROC engineBindFramebuffer;
    PFNGLFRAMEBUFFERRENDERBUFFERPROC engineFramebufferRenderbuffer;
    PFNGLCHECKFRAMEBUFFERSTATUSPROC engineCheckFramebufferStatus;
    PFNGLDELETEFRAMEBUFFERSPROC engineDeleteFramebuffers;

    bool Load(GLESVersion version)
    {
        Find(genRenderbuffers, "glGenRenderbuffers");
        Find(bindRenderbuffer, "glBindRenderbuffer");
        Find(renderbufferStorageMultisample, "glRenderbufferStorageMultisample");
        Find(getRenderbufferParameteriv, "glGetRenderbufferParameteriv");
        Find(deleteRenderbuffers, "glDeleteRenderbuffers");
        Find(genFramebuffers, "glGenFramebuffers");
        Find(bindFramebuffer, "glBindFramebuffer");
        Find(framebufferRenderbuffer, "glFramebufferRenderbuffer");
        Find(checkFramebufferStatus, "glCheckFramebufferStatus");
        Find(deleteFramebuffers, "glDeleteFramebuffers");
        Find(blitFramebuffer, "glBlitFramebuffer");
        Find(getIntegerv, "glGetIntegerv");
        Find(readPixels, "glReadPixels");
        const bool fixed = version == GLESVersion::ES1;
        Find(engineGenFramebuffers, fixed ? "glGenFramebuffersOES" : "glGenFramebuffers");
        Find(engineBindFramebuffer, fixed ? "glBindFramebufferOES" : "glBindFramebuffer");
        Find(engineFramebufferRenderbuffer, fixed ? "glFramebufferRenderbufferOES" : "glFramebufferRenderbuffer");
        Find(engineCheckFramebufferStatus, fixed ? "glCheckFramebufferStatusOES" : "glCheckFramebufferStatus");
        Find(engineDeleteFramebuffers, fixed ? "glDeleteFramebuffersOES" : "glDeleteFramebuffers");
        return genRenderbuffers && bindRenderbuffer && renderbufferStorageMultisample && getRenderbufferParameteriv &&
               deleteRenderbuffers && genFramebuffers && bindFramebuffer && framebufferRenderbuffer &&
               checkFramebufferStatus && deleteFramebuffers && blitFramebuffer && getIntegerv && readPixels &&
               engineGenFramebuffers && engineBindFramebuffer && engineFramebufferRenderbuffer &&
               engineCheckFramebufferStatus && engineDeleteFramebuffers;
    }
};

MultisampleFramebuffer::MultisampleFramebuffer() : m_gl(std::make_unique<Functions>()) {}

std::unique_ptr<MultisampleFramebuffer> MultisampleFramebuffer::Create(ScreenSize size, GLESVersion version,
                                                                       int samples)
{
    std::unique_ptr<MultisampleFramebuffer> framebuffer(new MultisampleFramebuffer());
    framebuffer->m_size = size;
    if (!framebuffer->Make(version, samples))
        return nullptr;
    return framebuffer;
}

bool MultisampleFramebuffer::Make(GLESVersion version, int samples)
{
    m_display = eglGetCurrentDisplay();
    m_surface = eglGetCurrentSurface(EGL_DRAW);
    m_engineContext = eglGetCurrentContext();
    EGLint configId = 0, configCount = 0;
    EGLConfig config = nullptr;
    if (!m_engineContext || !eglQueryContext(m_display, m_engineContext, EGL_CONFIG_ID, &configId))
        return false;
    const EGLint wanted[] = {EGL_CONFIG_ID, configId, EGL_NONE};
    if (!eglChooseConfig(m_display, wanted, &config, 1, &configCount) || configCount == 0)
        return false;

    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, kHelperVersion, EGL_NONE};
    m_helperContext = eglCreateContext(m_display, config, m_engineContext, attributes);
    if (!m_helperContext || !MakeHelperCurrent() || !m_gl->Load(version)) {
        MakeEngineCurrent();
        return false;
    }

    Functions& gl = *m_gl;
    GLint maxSamples = 0;
    gl.getIntegerv(GL_MAX_SAMPLES, &maxSamples);
    gl.genRenderbuffers(2, m_renderbuffers);
    // Resolving needs the surface's own format, and copying from it what the engine was told. A window's configuration
    // may have alpha that its framebuffer lacks.
    GLint alphaBits = 0;
    gl.getIntegerv(GL_ALPHA_BITS, &alphaBits);
    const GLenum formats[] = {GLenum(alphaBits > 0 ? GL_RGBA8 : GL_RGB8), GL_DEPTH24_STENCIL8};
    for (int i = 0; i < 2; ++i) {
        gl.bindRenderbuffer(GL_RENDERBUFFER, m_renderbuffers[i]);
        gl.renderbufferStorageMultisample(GL_RENDERBUFFER, std::min(samples, int(maxSamples)), formats[i], m_size.width,
                                          m_size.height);
    }
    gl.getRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &m_samples);
    gl.genFramebuffers(1, &m_readFramebuffer);
    gl.bindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    gl.framebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
    const bool readable = gl.checkFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;

    // The names of the buffers are shared; those of framebuffers are not.
    if (!MakeEngineCurrent() || !readable || m_samples < samples)
        return false;
    gl.engineGenFramebuffers(1, &m_drawFramebuffer);
    gl.engineBindFramebuffer(GL_FRAMEBUFFER, m_drawFramebuffer);
    for (const GLenum attachment : {GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT})
        gl.engineFramebufferRenderbuffer(GL_FRAMEBUFFER, attachment, GL_RENDERBUFFER, m_renderbuffers[1]);
    gl.engineFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_renderbuffers[0]);
    if (gl.engineCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
        return true;
    gl.engineBindFramebuffer(GL_FRAMEBUFFER, 0);
    return false;
}

MultisampleFramebuffer::~MultisampleFramebuffer()
{
    if (!m_helperContext)
        return;
    if (m_drawFramebuffer && MakeEngineCurrent()) {
        m_gl->engineBindFramebuffer(GL_FRAMEBUFFER, 0);
        m_gl->engineDeleteFramebuffers(1, &m_drawFramebuffer);
    }
    if (MakeHelperCurrent()) {
        if (m_readFramebuffer)
            m_gl->deleteFramebuffers(1, &m_readFramebuffer);
        if (m_renderbuffers[0])
            m_gl->deleteRenderbuffers(2, m_renderbuffers);
    }
    MakeEngineCurrent();
    eglDestroyContext(m_display, m_helperContext);
}

bool MultisampleFramebuffer::MakeHelperCurrent() const
{
    return eglMakeCurrent(m_display, m_surface, m_surface, m_helperContext);
}

bool MultisampleFramebuffer::MakeEngineCurrent() const
{
    return eglMakeCurrent(m_display, m_surface, m_surface, m_engineContext);
}

// Making another context current finishes what the last one was asked to draw.
bool MultisampleFramebuffer::Resolve() const
{
    if (!MakeHelperCurrent())
        return false;
    m_gl->bindFramebuffer(GL_READ_FRAMEBUFFER, m_readFramebuffer);
    m_gl->bindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    m_gl->blitFramebuffer(0, 0, m_size.width, m_size.height, 0, 0, m_size.width, m_size.height, GL_COLOR_BUFFER_BIT,
                          GL_NEAREST);
    return MakeEngineCurrent();
}

// The engine's framebuffers are its own, and so is the binding; the end of the frame resolves again.
bool MultisampleFramebuffer::BeginReading() const
{
    GLint bound = 0;
    m_gl->getIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    if (GLuint(bound) != m_drawFramebuffer || !Resolve())
        return false;
    m_gl->engineBindFramebuffer(GL_FRAMEBUFFER, 0);
    return true;
}

void MultisampleFramebuffer::EndReading() const
{
    m_gl->engineBindFramebuffer(GL_FRAMEBUFFER, m_drawFramebuffer);
}

void MultisampleFramebuffer::ReadPixels(uint8_t* rgba) const
{
    if (!MakeHelperCurrent())
        return;
    m_gl->bindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    m_gl->readPixels(0, 0, m_size.width, m_size.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    MakeEngineCurrent();
}

} // namespace Corvane::Linux
