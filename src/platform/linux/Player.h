// The host of the client on Linux: it gives a game a surface, frames and input, until the game or the user ends it.
#pragma once

#include "platform/linux/CommandLine.h"

#include <optional>

namespace Corvane::Linux {

// Nothing after a normal end; otherwise the file and the cause.
std::optional<std::string> Play(const CommandLine& commandLine);

} // namespace Corvane::Linux
