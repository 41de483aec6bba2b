// A native plug-in with the package `sample`.
#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <zlib.h>

#ifndef VERSIONS_AHEAD
#define VERSIONS_AHEAD 0
#endif

namespace {

using VZRX::AIVariable;

VZRX::EngineAPI engine;

// Tells whether the library was mapped at all: its constructors run before the engine looks at anything of it.
[[gnu::constructor]] void MarkMapped()
{
    setenv("CORVANE_SAMPLE_PLUGIN_MAPPED", "1", 1);
}

int Echo(int argumentCount, const AIVariable* arguments, AIVariable* results)
{
    std::copy_n(arguments, argumentCount, results);
    return argumentCount;
}

// sample.call("package.function", ...) runs that function's twin.
int Call(int argumentCount, const AIVariable* arguments, AIVariable* results)
{
    const char* name = arguments[0].string;
    const auto identifier = uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(name), std::strlen(name)));
    if (const VZRX::AIFunctionCallback twin = engine.findFunction(identifier))
        return twin(argumentCount - 1, arguments + 1, results);

    const char shortLived[] = "missing";
    results[0] = engine.copyStringToPool(shortLived);
    return 1;
}

constexpr VZRX::AIFunction kFunctions[] = {{"echo", Echo}, {"call", Call}};
constexpr VZRX::AIConstant kConstants[] = {{"kAnswer", 42.0f}, {"kName", "sample"}};
constexpr VZRX::AIPackage kPackage{"sample", kFunctions, std::size(kFunctions), kConstants, std::size(kConstants)};
constexpr VZRX::Plugin kPlugin{VZRX::kSDKVersion + VERSIONS_AHEAD, &kPackage, 1, &engine};

} // namespace

const VZRX::Plugin* GetPlugin()
{
    return &kPlugin;
}
