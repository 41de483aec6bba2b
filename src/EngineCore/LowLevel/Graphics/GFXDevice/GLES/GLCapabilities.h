// What the current GL context says about itself.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"

namespace Corvane::EngineCore {

GFXDeviceCapabilities ReadGLCapabilities(DriverType type);
void LogGLCapabilities(DriverType type, const GFXDeviceCapabilities& capabilities);

// The rule that stands between the groups of the device's log.
void LogSeparator();

} // namespace Corvane::EngineCore
