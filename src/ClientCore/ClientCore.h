// The client is the player application around the kernel, and is written in the engine's own types.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::ClientCore {

using namespace EngineCore;

inline constexpr const char* kClientVersion = "2.1.8.8";

enum class PlayerMode : int32_t { Embedded, Standalone, OptionsScreen, AboutScreen };

} // namespace Corvane::ClientCore
