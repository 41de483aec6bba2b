// The `microphone` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

namespace Corvane::EngineCore {

// TODO(capture): the microphone's functions.
constexpr ScriptAPIPackage kMicrophonePackage("microphone");

} // namespace Corvane::EngineCore
