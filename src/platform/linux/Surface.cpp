#include "platform/linux/Surface.h"

namespace Corvane {

namespace {

const Linux::Surface* currentSurface = nullptr;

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

} // namespace EngineCore::Platform
} // namespace Corvane
