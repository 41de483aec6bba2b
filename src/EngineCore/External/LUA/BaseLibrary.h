// The base library as scripts know it from Lua 5.0, made from that of Lua 5.1.
#pragma once

struct lua_State;

namespace Corvane::EngineCore {

// Sets the library's globals, with the coroutine table. May raise a memory error.
int OpenBaseLibrary(lua_State* state);

} // namespace Corvane::EngineCore
