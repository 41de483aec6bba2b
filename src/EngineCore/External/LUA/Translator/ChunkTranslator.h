// Game packs hold their scripts as Lua 5.0 chunks, and the engine runs on Lua 5.1. A chunk is read into prototypes,
// each function's code is checked and rewritten, and the result is written as a 5.1 chunk for Lua's own loader.
#pragma once

#include <string_view>

struct lua_State;

namespace Corvane::EngineCore {

// Pushes the chunk as a function and answers true, or pushes an error text and answers false. The chunk is untrusted.
[[nodiscard]] bool LoadLua50Chunk(lua_State* state, std::string_view chunk, const char* chunkName);

} // namespace Corvane::EngineCore
