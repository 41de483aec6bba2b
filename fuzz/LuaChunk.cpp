// Lua code as a script resource holds it: 5.0 compiled chunks, translated on the way in, or source text. Loaded only.
#include "EngineCore/External/LUA/ChunkLoader.h"
#include "EngineCore/External/LUA/LuaState.h"
#include "fuzz/FuzzSupport.h"

#include <string_view>

using namespace Corvane::EngineCore;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static LuaState lua;
    static const bool opened = lua.Open();
    if (!opened)
        return 0;
    const std::string_view code(reinterpret_cast<const char*>(data), size);
    (void)lua.RunProtected([&](lua_State* state) { (void)LoadChunk(state, code, "fuzz"); });
    return 0;
}
