#include "support/GLContext.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "platform/linux/HeadlessSurface.h"

#include <stdexcept>

namespace Corvane::Testing {

using namespace EngineCore;
using Linux::GLESVersion;

GLContext::GLContext(DriverType driver, Linux::ScreenSize size)
    : m_surface(Linux::CreateHeadlessSurface(size, driver == DriverType::GLES2 ? GLESVersion::ES2 : GLESVersion::ES1))
{
    if (!m_surface || !gl.Load(driver))
        throw std::runtime_error("no OpenGL ES context");
}

} // namespace Corvane::Testing
