#include "platform/linux/HeadlessSurface.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>

namespace Corvane::Linux {

namespace {

// Kept for the process. Terminating it would unload the driver, which is slow to load and does not free everything.
EGLDisplay GetDisplay()
{
    static const EGLDisplay display = [] {
        const EGLDisplay surfaceless = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, nullptr, nullptr);
        return eglInitialize(surfaceless, nullptr, nullptr) ? surfaceless : EGL_NO_DISPLAY;
    }();
    return display;
}

class HeadlessSurface final : public Surface {
public:
    HeadlessSurface(ScreenSize size, GLESVersion version) : Surface(size, version) {}

    ~HeadlessSurface() override
    {
        SetSampleCount(0);
        eglMakeCurrent(m_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(m_display, m_context);
        eglDestroySurface(m_display, m_surface);
    }

    bool Open()
    {
        // clang-format off
        const EGLint wanted[] = {
            EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
            EGL_RENDERABLE_TYPE, GetVersion() == GLESVersion::ES2 ? EGL_OPENGL_ES2_BIT : EGL_OPENGL_ES_BIT,
            EGL_RED_SIZE, kColorBits, EGL_GREEN_SIZE, kColorBits, EGL_BLUE_SIZE, kColorBits, EGL_ALPHA_SIZE, kColorBits,
            EGL_DEPTH_SIZE, kDepthBits, EGL_STENCIL_SIZE, kStencilBits,
            EGL_NONE,
        };
        // clang-format on
        const EGLint size[] = {EGL_WIDTH, GetSize().width, EGL_HEIGHT, GetSize().height, EGL_NONE};
        const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, EGLint(GetVersion()), EGL_NONE};

        EGLConfig config;
        EGLint configCount = 0;
        if (!eglChooseConfig(m_display, wanted, &config, 1, &configCount) || configCount == 0)
            return false;
        m_surface = eglCreatePbufferSurface(m_display, config, size);
        m_context = eglCreateContext(m_display, config, EGL_NO_CONTEXT, version);
        return m_surface && m_context && eglMakeCurrent(m_display, m_surface, m_surface, m_context);
    }

    void* GetGLFunction(const char* name) const override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

    // Nothing shows the frame, so without this the driver could put off drawing it for ever.
    void Present() override { eglWaitClient(); }

private:
    EGLDisplay m_display = GetDisplay();
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
};

} // namespace

std::unique_ptr<Surface> CreateHeadlessSurface(ScreenSize size, GLESVersion version)
{
    auto surface = std::make_unique<HeadlessSurface>(size, version);
    return surface->Open() ? std::move(surface) : nullptr;
}

} // namespace Corvane::Linux
