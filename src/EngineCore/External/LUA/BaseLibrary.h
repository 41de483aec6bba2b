// The base library as scripts know it from Lua 5.0, made from that of Lua 5.1.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

#include <optional>
#include <string_view>

struct lua_State;

namespace Corvane::EngineCore {

// Where the files that scripts load by their path, with dofile, loadfile and require, may be read. `resolve` answers
// the path to open for the one that the function named, or nothing, having warned, when scripts may not read it. The
// state is that of the script that called the function.
struct ScriptFiles {
    std::optional<String> (*resolve)(lua_State* state, std::string_view path, std::string_view function);
};

// Sets the library's globals, with the coroutine table. Without `files`, which must outlive the state, the library
// loads no file at all. May raise a memory error.
int OpenBaseLibrary(lua_State* state, const ScriptFiles* files);

} // namespace Corvane::EngineCore
