// A framebuffer with several samples per pixel, which the engine draws into in place of the surface's own, resolved
// into the surface's at the end of each frame. The engine leaves it bound, as it finds it, between its own
// framebuffers.
//
// Its buffers are made and resolved by a second context, of OpenGL ES 3, that shares them with the engine's, since an
// OpenGL ES 1.1 context can do neither. Main thread, while the engine's context is current.
#pragma once

#include "platform/linux/Surface.h"

#include <memory>

namespace Corvane::Linux {

class MultisampleFramebuffer {
public:
    // In the current context and surface. Null when the driver has no such buffers; the context is current again.
    static std::unique_ptr<MultisampleFramebuffer> Create(ScreenSize size, GLESVersion version, int samples);
    ~MultisampleFramebuffer();
    MultisampleFramebuffer(const MultisampleFramebuffer&) = delete;
    MultisampleFramebuffer& operator=(const MultisampleFramebuffer&) = delete;

    // At least as many as were asked for.
    int GetSampleCount() const { return m_samples; }
    // Averages the samples of each pixel into the surface's own framebuffer.
    bool Resolve() const;
    // In the middle of a frame, while the engine has this bound: resolves, and binds the surface's own framebuffer
    // for the engine to read and copy from until EndReading. False, with nothing changed, while another is bound.
    bool BeginReading() const;
    void EndReading() const;
    // What the last Resolve gave, bottom row first.
    void ReadPixels(uint8_t* rgba) const;

private:
    struct Functions;
    MultisampleFramebuffer();
    bool Make(GLESVersion version, int samples);
    bool MakeHelperCurrent() const;
    bool MakeEngineCurrent() const;

    std::unique_ptr<Functions> m_gl;
    ScreenSize m_size;
    void* m_display = nullptr;
    void* m_surface = nullptr;
    void* m_engineContext = nullptr;
    void* m_helperContext = nullptr;
    unsigned m_renderbuffers[2] = {}; // colour, then depth and stencil
    unsigned m_readFramebuffer = 0;   // the helper's
    unsigned m_drawFramebuffer = 0;   // the engine's
    int m_samples = 0;
};

} // namespace Corvane::Linux
