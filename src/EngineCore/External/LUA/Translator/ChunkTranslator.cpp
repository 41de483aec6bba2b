#include "EngineCore/External/LUA/Translator/ChunkTranslator.h"

#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/External/LUA/Translator/ChunkFormats.h"
#include "EngineCore/External/LUA/Translator/FunctionTranslator.h"

namespace Corvane::EngineCore {

namespace {

int PrepareIteration(lua_State* state)
{
    if (lua_istable(state, 1)) {
        lua_pushliteral(state, "next");
        lua_rawget(state, LUA_GLOBALSINDEX);
        lua_pushvalue(state, 1);
    }
    return 2;
}

int MergeListBatch(lua_State* state)
{
    constexpr int kBatch = 1, kOffset = 2, kTable = 3;
    luaL_checktype(state, kBatch, LUA_TTABLE);
    lua_pushvalue(state, kBatch);
    lua_rawget(state, kBatch);
    luaL_checktype(state, kTable, LUA_TTABLE);

    for (lua_pushnil(state); lua_next(state, kBatch); lua_pop(state, 1)) {
        if (lua_type(state, -2) != LUA_TNUMBER)
            continue;
        lua_pushnumber(state, lua_tonumber(state, kOffset) + lua_tonumber(state, -2));
        lua_pushvalue(state, -2);
        lua_rawset(state, kTable);
    }
    return 1;
}

// In the order of LuaChunk::Helper.
constexpr lua_CFunction kHelpers[LuaChunk::kHelperCount] = {PrepareIteration, MergeListBatch};

const char* NameForErrors(const char* chunkName)
{
    if (*chunkName == '=' || *chunkName == '@')
        return chunkName + 1;
    return *chunkName == '\x1B' ? "binary string" : chunkName;
}

} // namespace

bool LoadLua50Chunk(lua_State* state, std::string_view chunk, const char* chunkName)
{
    const char* name = NameForErrors(chunkName);
    std::string error;
    std::optional<LuaChunk::Prototype> main = LuaChunk::ReadChunk50(chunk, name, error);
    if (!main) {
        PushText(state, error);
        return false;
    }
    if (main->upvalueCount != 0 || !LuaChunk::TranslateFunction(*main)) {
        lua_pushfstring(state, "bad code in %s", name);
        return false;
    }

    const std::string translated = LuaChunk::WriteChunk51(*main);
    if (luaL_loadbuffer(state, translated.data(), translated.size(), chunkName) != 0)
        return false;
    for (int i = 0; i < main->upvalueCount; ++i) {
        lua_pushcfunction(state, kHelpers[i]);
        lua_setupvalue(state, -2, i + 1);
    }
    return true;
}

} // namespace Corvane::EngineCore
