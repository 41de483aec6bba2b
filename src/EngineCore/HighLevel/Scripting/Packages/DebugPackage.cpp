// The `debug` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Scripting/Binding/Row.h"

namespace Corvane::EngineCore {

namespace {

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&DoNothing>("drawLine", "", "x1, y1, z1, x2, y2, z2, r, g, b, a"),
    Row<&Memory::GetUsedMemory>("getTotalMemoryUsed", "nBytes"),
};

} // namespace

constexpr ScriptAPIPackage kDebugPackage("debug", kFunctions);

} // namespace Corvane::EngineCore
