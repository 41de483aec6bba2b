// Something to draw on, with an OpenGL ES context that is current on the main thread for as long as it lives.
// There is one at a time, and it answers the engine's questions about the display.
#pragma once

#include "EngineCore/LowLevel/Platform/Platform.h"

#include <memory>

namespace Corvane::Linux {

using EngineCore::Platform::ScreenSize;

enum class GLESVersion : uint32_t { ES1 = 1, ES2 = 2 };

class MultisampleFramebuffer;

class Surface {
public:
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
    virtual ~Surface();

    ScreenSize GetSize() const { return m_size; }
    GLESVersion GetVersion() const { return m_version; }

    // The engine draws with at least this many samples per pixel from now on, or without multisampling for 0. Anything
    // that it made in the context is kept. False, with the samples as they were, when the driver cannot. A surface
    // goes back to 0 before it lets go of its context.
    bool SetSampleCount(int samples);
    int GetSampleCount() const;
    // Once the engine has drawn a frame, before it is read or presented.
    void Resolve() const;
    // In the middle of a frame (see Platform::BeginReadingSamples).
    bool BeginReadingSamples() const;
    void EndReadingSamples() const;
    // The frame, bottom row first.
    void ReadPixels(uint8_t* rgba) const;

    virtual void* GetGLFunction(const char* name) const = 0;
    // Ends a frame.
    virtual void Present() = 0;

protected:
    static constexpr int kColorBits = 8; // for each of red, green, blue and alpha
    static constexpr int kDepthBits = 24;
    static constexpr int kStencilBits = 8;

    Surface(ScreenSize size, GLESVersion version);

private:
    ScreenSize m_size;
    GLESVersion m_version;
    std::unique_ptr<MultisampleFramebuffer> m_multisampling;
};

} // namespace Corvane::Linux
