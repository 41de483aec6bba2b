// A surface in memory, which needs no display.
#pragma once

#include "platform/linux/Surface.h"

#include <memory>

namespace Corvane::Linux {

// Null when the driver has no such context.
std::unique_ptr<Surface> CreateHeadlessSurface(ScreenSize size, GLESVersion version);

} // namespace Corvane::Linux
