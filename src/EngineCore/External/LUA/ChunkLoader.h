// The one way by which code enters a Lua state.
#pragma once

#include <string>
#include <string_view>

struct lua_State;

namespace Corvane::EngineCore {

// Code that begins with ESC is a compiled chunk; anything else is source text.
inline bool IsCompiledChunk(std::string_view code)
{
    return code.starts_with('\x1B');
}

// Pushes the code as a function and answers true, or pushes an error text and answers false.
// Numeric literals become the nearest 32-bit floats, so that they equal what comes back from the engine.
[[nodiscard]] bool LoadChunk(lua_State* state, std::string_view code, const char* chunkName);

// Compiles source text as LoadChunk does, in a state of its own, and runs nothing. Empty when it compiles; otherwise
// the compiler's reason, which begins with the chunk's name and the line. For the tools that write packs.
std::string CheckSource(std::string_view source, const char* chunkName);

} // namespace Corvane::EngineCore
