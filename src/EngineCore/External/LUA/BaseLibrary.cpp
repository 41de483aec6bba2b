#include "EngineCore/External/LUA/BaseLibrary.h"

#include "EngineCore/External/LUA/ChunkLoader.h"
#include "EngineCore/External/LUA/ErrorText.h"
#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/External/LUA/LuaInterrupt.h"
#include "EngineCore/External/LUA/LuaState.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

namespace Corvane::EngineCore {

namespace {

// --- Tables and the collector

// The field n where there is one, so that the nils of an argument list count; else the items before the first nil.
lua_Number ListLength(lua_State* state, int table)
{
    lua_pushliteral(state, "n");
    lua_rawget(state, table);
    const lua_Number declared = lua_isnumber(state, -1) ? lua_tonumber(state, -1) : -1;
    lua_pop(state, 1);
    if (declared >= 0)
        return declared;

    for (int length = 0;; ++length) {
        lua_rawgeti(state, table, length + 1);
        const bool ended = lua_isnil(state, -1);
        lua_pop(state, 1);
        if (ended)
            return length;
    }
}

int Unpack(lua_State* state)
{
    luaL_checktype(state, 1, LUA_TTABLE);
    const lua_Number length = ListLength(state, 1);
    const int count = length <= LUAI_MAXCSTACK ? static_cast<int>(length) : LUAI_MAXCSTACK + 1;
    luaL_checkstack(state, count, "table too big to unpack");
    for (int i = 1; i <= count; ++i)
        lua_rawgeti(state, 1, i);
    return count;
}

int Assert(lua_State* state)
{
    luaL_checkany(state, 1);
    if (!lua_toboolean(state, 1))
        return luaL_error(state, "%s", luaL_optstring(state, 2, "assertion failed!"));
    lua_settop(state, 1);
    return 1;
}

// The argument is a limit in kilobytes: the collection runs when that much is in use.
int CollectGarbage(lua_State* state)
{
    if (luaL_optnumber(state, 1, 0) <= lua_gc(state, LUA_GCCOUNT, 0))
        LuaState::Collect(state);
    return 0;
}

// The kilobytes in use, and the amount at which a collection that ended now would start the next one.
int GcInfo(lua_State* state)
{
    const lua_Integer inUse = lua_gc(state, LUA_GCCOUNT, 0);
    lua_pushinteger(state, inUse);
    lua_pushinteger(state, inUse * LUAI_GCPAUSE / 100);
    return 2;
}

// --- Protected calls. A script that catches an error sees the same text as the engine would.

// The stack holds a message handler, a function and its arguments. Leaves the success flag and the results.
int CallWithHandler(lua_State* state)
{
    const bool succeeded = lua_pcall(state, lua_gettop(state) - 2, LUA_MULTRET, 1) == 0;
    luaL_checkstack(state, 1, "too many results");
    lua_pushboolean(state, succeeded);
    lua_replace(state, 1);
    return lua_gettop(state);
}

// Upvalue: DescribeError.
int PCall(lua_State* state)
{
    luaL_checkany(state, 1);
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    return CallWithHandler(state);
}

// Upvalue: the script's message handler. An error that ends the scripts as the game stops is raised where Lua runs no
// hook, as it does the handler: past the deadline, the handler does not run, and the error goes on.
int DescribeErrorToScript(lua_State* state)
{
    DescribeError(state);
    if (LuaInterrupt::IsPastDeadline())
        return 1;
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    lua_call(state, 1, 1);
    return 1;
}

int XPCall(lua_State* state)
{
    luaL_checkany(state, 2);
    lua_settop(state, 2);
    lua_pushcclosure(state, DescribeErrorToScript, 1);
    lua_insert(state, 1);
    return CallWithHandler(state);
}

// Upvalue: the library's own resume.
int Resume(lua_State* state)
{
    lua_State* coroutine = lua_tothread(state, 1);
    luaL_argcheck(state, coroutine, 1, "coroutine expected");
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, 1);
    lua_insert(state, 1); // keeps the coroutine alive
    lua_insert(state, 2);
    {
        // Lua's errors are exceptions in its C++ build.
        struct Running {
            lua_State* outer;
            ~Running() { LuaInterrupt::LeaveCoroutine(outer); }
        } running{LuaInterrupt::EnterCoroutine(coroutine)};
        lua_call(state, lua_gettop(state) - 2, LUA_MULTRET);
    }
    if (!lua_toboolean(state, 2))
        DescribeCoroutineError(state, coroutine);
    return lua_gettop(state) - 1;
}

// Upvalues: Resume and the coroutine.
int ResumeOrRaise(lua_State* state)
{
    for (const int upvalue : {1, 2}) {
        lua_pushvalue(state, lua_upvalueindex(upvalue));
        lua_insert(state, upvalue);
    }
    lua_call(state, lua_gettop(state) - 1, LUA_MULTRET);
    if (lua_toboolean(state, 1))
        return lua_gettop(state) - 1;
    if (lua_isstring(state, -1)) {
        luaL_where(state, 1);
        lua_insert(state, -2);
        lua_concat(state, 2);
    }
    return lua_error(state);
}

// Upvalues: Resume and the library's create.
int Wrap(lua_State* state)
{
    luaL_argcheck(state, lua_isfunction(state, 1) && !lua_iscfunction(state, 1), 1, "Lua function expected");
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_pushvalue(state, lua_upvalueindex(2));
    lua_pushvalue(state, 1);
    lua_call(state, 1, 1);
    lua_pushcclosure(state, ResumeOrRaise, 2);
    return 1;
}

// --- Loading. Every way in goes through LoadChunk.

std::optional<std::string> ReadFile(const char* path)
{
    const auto close = [](std::FILE* file) { std::fclose(file); };
    const std::unique_ptr<std::FILE, decltype(close)> file(std::fopen(path, "rb"));
    if (!file)
        return std::nullopt;

    std::string contents;
    char block[4096];
    while (const size_t count = std::fread(block, 1, sizeof block, file.get()))
        contents.append(block, count);
    return std::ferror(file.get()) ? std::nullopt : std::optional(std::move(contents));
}

// Upvalue of the functions that load files: the ScriptFiles, or null.
std::optional<String> ResolveFile(lua_State* state, std::string_view path, std::string_view function)
{
    const auto* files = static_cast<const ScriptFiles*>(lua_touserdata(state, lua_upvalueindex(1)));
    return files ? files->resolve(state, path, function) : std::nullopt;
}

// The path is the script's whole text: one with a zero byte in it is refused where it is resolved, not cut there.
bool LoadChunkFile(lua_State* state, std::string_view path, std::string_view function)
{
    const std::optional<String> resolved = ResolveFile(state, path, function);
    if (const auto code = resolved ? ReadFile(resolved->CStr()) : std::nullopt)
        return LoadChunk(state, *code, ('@' + std::string(path)).c_str());
    PushText(state, "cannot read " + ShowText(path));
    return false;
}

// The function, or nil and the error text.
int LoadResults(lua_State* state, bool loaded)
{
    if (loaded)
        return 1;
    lua_pushnil(state);
    lua_insert(state, -2);
    return 2;
}

int LoadString(lua_State* state)
{
    const char* code = luaL_checkstring(state, 1);
    return LoadResults(state, LoadChunk(state, ToText(state, 1), luaL_optstring(state, 2, code)));
}

int LoadFile(lua_State* state)
{
    luaL_checkstring(state, 1);
    return LoadResults(state, LoadChunkFile(state, ToText(state, 1), "loadfile"));
}

int DoFile(lua_State* state)
{
    lua_settop(state, 1);
    luaL_checkstring(state, 1);
    if (!LoadChunkFile(state, ToText(state, 1), "dofile"))
        return RaiseAtCall(state, ToText(state, -1));
    lua_call(state, 0, LUA_MULTRET);
    return lua_gettop(state) - 1;
}

// The process's environment is the user's, not the game's: only a script sets the search path.
std::string PackageSearchPath(lua_State* state)
{
    lua_getglobal(state, "LUA_PATH");
    std::string path = lua_isstring(state, -1) ? std::string(ToText(state, -1)) : "?;?.lua";
    lua_pop(state, 1);
    return path;
}

// Each "?" of the pattern replaced by the name, whole: a zero byte in either stays, so that the path is refused.
std::string PackagePath(std::string_view pattern, std::string_view name)
{
    std::string path;
    for (const char c : pattern) {
        if (c == '?')
            path.append(name);
        else
            path.push_back(c);
    }
    return path;
}

// Pushes the chunk of the first file that the search path offers for the package.
void LoadPackage(lua_State* state, std::string_view name)
{
    const std::string searchPath = PackageSearchPath(state);
    for (size_t start = 0, end = 0; end != searchPath.npos; start = end + 1) {
        end = searchPath.find(';', start);
        const std::string path = PackagePath(std::string_view(searchPath).substr(start, end - start), name);
        const std::optional<String> resolved = ResolveFile(state, path, "require");
        if (const auto code = resolved ? ReadFile(resolved->CStr()) : std::nullopt) {
            if (!LoadChunk(state, *code, ('@' + path).c_str()))
                RaiseAtCall(state,
                            "error loading package `" + ShowText(name) + "' (" + std::string(ToText(state, -1)) + ')');
            return;
        }
    }
    RaiseAtCall(state, "could not load package `" + ShowText(name) + "' from path `" + ShowText(searchPath) + '\'');
}

int Require(lua_State* state)
{
    constexpr int kLoadedTable = 2;
    luaL_checkstring(state, 1);
    lua_settop(state, 1);
    lua_getglobal(state, "_LOADED");
    if (!lua_istable(state, kLoadedTable))
        return RaiseAtCall(state, "`_LOADED' is not a table");
    // The package is kept under its whole name, zero bytes and all, as a script's own _LOADED[name] sees it.
    lua_pushvalue(state, 1);
    lua_rawget(state, kLoadedTable);
    if (lua_toboolean(state, -1))
        return 1;

    LoadPackage(state, ToText(state, 1));
    lua_getglobal(state, "_REQUIREDNAME");
    lua_insert(state, -2);
    lua_pushvalue(state, 1);
    lua_setglobal(state, "_REQUIREDNAME");
    lua_call(state, 0, 1);
    lua_insert(state, -2);
    lua_setglobal(state, "_REQUIREDNAME");

    if (lua_isnil(state, -1))
        lua_pushboolean(state, true);
    lua_pushvalue(state, 1);
    lua_pushvalue(state, -2);
    lua_rawset(state, kLoadedTable);
    return 1;
}

constexpr luaL_Reg kReplacements[] = {
    {"assert", Assert}, {"collectgarbage", CollectGarbage},
    {"gcinfo", GcInfo}, {"loadstring", LoadString},
    {"unpack", Unpack}, {"xpcall", XPCall},
};

// These take the ScriptFiles as their upvalue.
constexpr luaL_Reg kFileLoaders[] = {{"dofile", DoFile}, {"loadfile", LoadFile}, {"require", Require}};

// Unknown to Lua 5.0, and `load` would let a chunk past the loader's checks. A finalizer of `newproxy`'s runs where
// no hook does, and could hold the game for ever.
constexpr const char* kRemovals[] = {"load", "newproxy", "select"};

} // namespace

int OpenBaseLibrary(lua_State* state, const ScriptFiles* files)
{
    lua_pushcfunction(state, luaopen_base);
    lua_call(state, 0, 0);

    for (const auto& [name, function] : kReplacements)
        lua_register(state, name, function);
    for (const auto& [name, function] : kFileLoaders) {
        lua_pushlightuserdata(state, const_cast<ScriptFiles*>(files));
        lua_pushcclosure(state, function, 1);
        lua_setglobal(state, name);
    }
    for (const char* name : kRemovals) {
        lua_pushnil(state);
        lua_setglobal(state, name);
    }

    lua_pushcfunction(state, DescribeError);
    lua_pushcclosure(state, PCall, 1);
    lua_setglobal(state, "pcall");

    lua_getglobal(state, "coroutine");
    lua_getfield(state, -1, "resume");
    lua_pushcclosure(state, Resume, 1);
    lua_pushvalue(state, -1);
    lua_setfield(state, -3, "resume");
    lua_getfield(state, -2, "create");
    lua_pushcclosure(state, Wrap, 2);
    lua_setfield(state, -2, "wrap");

    lua_newtable(state);
    lua_setglobal(state, "_LOADED");
    lua_pushliteral(state, "Lua 5.0.2");
    lua_setglobal(state, "_VERSION");
    return 0;
}

} // namespace Corvane::EngineCore
