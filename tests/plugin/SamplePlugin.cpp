// A native plug-in with one package, `sample` unless PACKAGE_NAME says otherwise.
#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <zlib.h>

#ifndef PACKAGE_NAME
#define PACKAGE_NAME "sample"
#endif
#ifndef VERSIONS_AHEAD
#define VERSIONS_AHEAD 0
#endif

namespace {

using VZRX::AIVariable;

VZRX::EngineAPI engine;

// Tells which libraries were mapped at all: their constructors run before the engine looks at anything of them. Each
// adds its package's name and a semicolon.
[[gnu::constructor]] void MarkMapped()
{
    const char* mapped = getenv("CORVANE_MAPPED_PLUGINS");
    std::string list = mapped ? mapped : "";
    setenv("CORVANE_MAPPED_PLUGINS", (list + PACKAGE_NAME ";").c_str(), 1);
}

#ifdef RESIDENT
} // namespace

// A symbol unique in the process, as a static of an inline function or a template is: the loader then keeps the library
// for good, whatever closes it.
inline int& CountEchoes()
{
    static int count = 0;
    return count;
}

namespace {
#endif

int Echo(int argumentCount, const AIVariable* arguments, AIVariable* results)
{
#ifdef RESIDENT
    ++CountEchoes();
#endif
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
constexpr VZRX::AIConstant kConstants[] = {{"kAnswer", 42.0f}, {"kName", PACKAGE_NAME}};
constexpr VZRX::AIPackage kPackage{PACKAGE_NAME, kFunctions, std::size(kFunctions), kConstants, std::size(kConstants)};
constexpr VZRX::Plugin kPlugin{VZRX::kSDKVersion + VERSIONS_AHEAD, &kPackage, 1, &engine};

} // namespace

const VZRX::Plugin* GetPlugin()
{
    return &kPlugin;
}
