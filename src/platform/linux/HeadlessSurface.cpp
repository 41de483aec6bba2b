#include "platform/linux/HeadlessSurface.h"

#define EGL_NO_X11
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <algorithm>
#include <string_view>

namespace Corvane::Linux {

namespace {

bool HasExtension(EGLDisplay display, std::string_view name)
{
    const char* const list = eglQueryString(display, EGL_EXTENSIONS);
    for (std::string_view rest = list ? list : ""; !rest.empty();) {
        const size_t end = std::min(rest.find(' '), rest.size());
        if (rest.substr(0, end) == name)
            return true;
        rest.remove_prefix(std::min(end + 1, rest.size()));
    }
    return false;
}

template <class Function>
Function Load(const char* name)
{
    return reinterpret_cast<Function>(eglGetProcAddress(name));
}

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
        if (m_drawing != EGL_NO_SYNC_KHR)
            m_destroySync(m_display, m_drawing);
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
        if (!m_surface || !m_context || !eglMakeCurrent(m_display, m_surface, m_surface, m_context))
            return false;

        m_flush = Load<PFNGLFLUSHPROC>("glFlush");
        m_finish = Load<PFNGLFINISHPROC>("glFinish");
        if (HasExtension(m_display, "EGL_KHR_fence_sync")) {
            m_clientWaitSync = Load<PFNEGLCLIENTWAITSYNCKHRPROC>("eglClientWaitSyncKHR");
            m_destroySync = Load<PFNEGLDESTROYSYNCKHRPROC>("eglDestroySyncKHR");
            if (m_clientWaitSync && m_destroySync)
                m_createSync = Load<PFNEGLCREATESYNCKHRPROC>("eglCreateSyncKHR");
        }
        return m_flush && m_finish;
    }

    void* GetGLFunction(const char* name) const override { return reinterpret_cast<void*>(eglGetProcAddress(name)); }

    // Nothing shows the frame or paces the next. Left alone, the driver queues the frames that the engine hands it as
    // fast as they come, and holds memory for each until it has drawn them; finishing each frame before the next is
    // begun would leave the engine idle while the driver draws. So the driver draws one frame while the engine makes
    // the next, as with a swap chain of two: the end of a frame waits until the one before has been drawn.
    void Present() override
    {
        const EGLSyncKHR made = m_createSync ? m_createSync(m_display, EGL_SYNC_FENCE_KHR, nullptr) : EGL_NO_SYNC_KHR;
        m_flush();
        bool isCaughtUp = made != EGL_NO_SYNC_KHR;
        if (m_drawing != EGL_NO_SYNC_KHR) {
            isCaughtUp =
                isCaughtUp && m_clientWaitSync(m_display, m_drawing, 0, EGL_FOREVER_KHR) == EGL_CONDITION_SATISFIED_KHR;
            m_destroySync(m_display, m_drawing);
        }
        m_drawing = made;
        // Without a fence, or with one that could not be waited for, the frame is drawn before the next is begun.
        if (!isCaughtUp)
            m_finish();
    }

private:
    EGLDisplay m_display = GetDisplay();
    EGLSurface m_surface = EGL_NO_SURFACE;
    EGLContext m_context = EGL_NO_CONTEXT;
    PFNGLFLUSHPROC m_flush = nullptr;
    PFNGLFINISHPROC m_finish = nullptr;
    PFNEGLCREATESYNCKHRPROC m_createSync = nullptr; // null without fences: then every frame is finished
    PFNEGLCLIENTWAITSYNCKHRPROC m_clientWaitSync = nullptr;
    PFNEGLDESTROYSYNCKHRPROC m_destroySync = nullptr;
    EGLSyncKHR m_drawing = EGL_NO_SYNC_KHR; // signalled once the frame that the driver draws now is drawn
};

} // namespace

std::unique_ptr<Surface> CreateHeadlessSurface(ScreenSize size, GLESVersion version)
{
    auto surface = std::make_unique<HeadlessSurface>(size, version);
    return surface->Open() ? std::move(surface) : nullptr;
}

} // namespace Corvane::Linux
