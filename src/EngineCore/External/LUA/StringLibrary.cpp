#include "EngineCore/External/LUA/StringLibrary.h"

#include "EngineCore/External/LUA/Lua.h"

namespace Corvane::EngineCore::LuaString {

namespace {

// Lua exports its string functions only as the fields of an opened library, so they are read from a scratch state.
struct Library {
    Library()
    {
        lua_State* scratch = luaL_newstate();
        luaopen_string(scratch);
        const auto get = [scratch](const char* name) {
            lua_getfield(scratch, -1, name);
            const lua_CFunction function = lua_tocfunction(scratch, -1);
            lua_pop(scratch, 1);
            return function;
        };
        len = get("len");
        sub = get("sub");
        character = get("char");
        rep = get("rep");
        byte = get("byte");
        dump = get("dump");
        find = get("find");
        gmatch = get("gmatch");
        gsub = get("gsub");
        lua_close(scratch);
    }

    lua_CFunction len, sub, character, rep, byte, dump, find, gmatch, gsub;
};

const Library& GetLibrary()
{
    static const Library library;
    return library;
}

// Upvalue: the script's replacement function. A result that is not text deletes the match.
int ReplaceOrDelete(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, lua_gettop(state) - 1, 1);
    if (!lua_isstring(state, -1))
        lua_pushliteral(state, "");
    return 1;
}

} // namespace

int Len(lua_State* state)
{
    return GetLibrary().len(state);
}

int Sub(lua_State* state)
{
    return GetLibrary().sub(state);
}

int Char(lua_State* state)
{
    return GetLibrary().character(state);
}

int Rep(lua_State* state)
{
    return GetLibrary().rep(state);
}

int Byte(lua_State* state)
{
    lua_settop(state, 2); // one byte, never a range
    return GetLibrary().byte(state);
}

int Dump(lua_State* state)
{
    return GetLibrary().dump(state);
}

int Find(lua_State* state)
{
    return GetLibrary().find(state);
}

int GFind(lua_State* state)
{
    return GetLibrary().gmatch(state);
}

int GSub(lua_State* state)
{
    constexpr int kReplacement = 3;
    if (lua_isfunction(state, kReplacement)) {
        lua_pushvalue(state, kReplacement);
        lua_pushcclosure(state, ReplaceOrDelete, 1);
        lua_replace(state, kReplacement);
    } else {
        luaL_argcheck(state, lua_isstring(state, kReplacement), kReplacement, "string or function expected");
    }
    return GetLibrary().gsub(state);
}

} // namespace Corvane::EngineCore::LuaString
