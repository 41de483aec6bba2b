// The functions of Lua 5.0's string library, for the rows of the `string` script package.
// Lua's library is never opened in a game's state: strings have no metatable there.
#pragma once

struct lua_State;

namespace Corvane::EngineCore::LuaString {

int Len(lua_State* state);
int Sub(lua_State* state);
int Char(lua_State* state);
int Rep(lua_State* state);
int Byte(lua_State* state);
int Dump(lua_State* state); // its output is not a Lua 5.0 chunk, and does not load
int Find(lua_State* state);
int GFind(lua_State* state);
int GSub(lua_State* state);

} // namespace Corvane::EngineCore::LuaString
