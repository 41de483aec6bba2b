// A current OpenGL ES context without a display, with the engine's function table loaded.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"
#include "platform/linux/Surface.h"

#include <memory>

namespace Corvane::Testing {

class GLContext {
public:
    explicit GLContext(EngineCore::DriverType driver, Linux::ScreenSize size = {64, 64});

private:
    std::unique_ptr<Linux::Surface> m_surface;
};

} // namespace Corvane::Testing
