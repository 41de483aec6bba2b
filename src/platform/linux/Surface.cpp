#include "platform/linux/Surface.h"

#include "platform/linux/MultisampleFramebuffer.h"

#include <GLES2/gl2.h>

namespace Corvane {

namespace {

Linux::Surface* currentSurface = nullptr;

} // namespace

Linux::Surface::Surface(ScreenSize size, GLESVersion version) : m_size(size), m_version(version)
{
    currentSurface = this;
}

Linux::Surface::~Surface()
{
    if (currentSurface == this)
        currentSurface = nullptr;
}

bool Linux::Surface::SetSampleCount(int samples)
{
    if (samples <= 0) {
        m_multisampling.reset();
        return true;
    }
    if (samples <= GetSampleCount())
        return true;
    auto multisampling = MultisampleFramebuffer::Create(m_size, m_version, samples);
    if (!multisampling)
        return false;
    m_multisampling = std::move(multisampling);
    return true;
}

int Linux::Surface::GetSampleCount() const
{
    return m_multisampling ? m_multisampling->GetSampleCount() : 0;
}

void Linux::Surface::Resolve() const
{
    if (m_multisampling)
        m_multisampling->Resolve();
}

bool Linux::Surface::BeginReadingSamples() const
{
    return m_multisampling && m_multisampling->BeginReading();
}

void Linux::Surface::EndReadingSamples() const
{
    if (m_multisampling)
        m_multisampling->EndReading();
}

void Linux::Surface::ReadPixels(uint8_t* rgba) const
{
    if (m_multisampling) {
        m_multisampling->ReadPixels(rgba);
        return;
    }
    const auto readPixels = reinterpret_cast<PFNGLREADPIXELSPROC>(GetGLFunction("glReadPixels"));
    readPixels(0, 0, m_size.width, m_size.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
}

namespace EngineCore::Platform {

uint32_t GetGLESVersion()
{
    return currentSurface ? uint32_t(currentSurface->GetVersion()) : 0;
}

void* GetGLFunction(const char* name)
{
    return currentSurface ? currentSurface->GetGLFunction(name) : nullptr;
}

ScreenSize GetScreenSize()
{
    return currentSurface ? currentSurface->GetSize() : ScreenSize();
}

bool SetSampleCount(uint8_t samples)
{
    return currentSurface ? currentSurface->SetSampleCount(samples) : samples == 0;
}

bool BeginReadingSamples()
{
    return currentSurface && currentSurface->BeginReadingSamples();
}

void EndReadingSamples()
{
    if (currentSurface)
        currentSurface->EndReadingSamples();
}

} // namespace EngineCore::Platform
} // namespace Corvane
