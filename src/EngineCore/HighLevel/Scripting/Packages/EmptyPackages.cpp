// Packages that keep their place in the script API but offer nothing.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

namespace Corvane::EngineCore {

constexpr ScriptAPIPackage kMeshPackage("mesh");
constexpr ScriptAPIPackage kPixelMapPackage("pixelmap");
constexpr ScriptAPIPackage kProjectorPackage("projector");
constexpr ScriptAPIPackage kSfxPackage("sfx");
constexpr ScriptAPIPackage kShapePackage("shape");

} // namespace Corvane::EngineCore
