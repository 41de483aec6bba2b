// How numbers and handles cross between Lua and the engine.
#pragma once

#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/HighLevel/AI/ScriptHandles.h"

namespace Corvane::EngineCore {

inline float ToFloat(lua_State* state, int index)
{
    return static_cast<float>(lua_tonumber(state, index));
}

// 0, which names nothing, for any value but a light userdata.
inline ScriptHandle ToHandle(lua_State* state, int index)
{
    return lua_islightuserdata(state, index) ? reinterpret_cast<ScriptHandle>(lua_touserdata(state, index)) : 0;
}

// A new handle, or nil without a target.
inline void PushHandle(lua_State* state, ScriptHandles& handles, HandleKind kind, void* target)
{
    if (target)
        lua_pushlightuserdata(state, reinterpret_cast<void*>(handles.Create(kind, target)));
    else
        lua_pushnil(state);
}

} // namespace Corvane::EngineCore
