// The Lua library's own headers. Its C++ build raises errors as exceptions, which run destructors on their way.
#pragma once

#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

#include <string_view>

namespace Corvane::EngineCore {

inline void PushText(lua_State* state, std::string_view text)
{
    lua_pushlstring(state, text.empty() ? "" : text.data(), text.size());
}

// Empty unless the value is a string or a number. Valid while the value stays on the stack.
inline std::string_view ToText(lua_State* state, int index)
{
    size_t length = 0;
    const char* text = lua_tolstring(state, index, &length);
    return text ? std::string_view(text, length) : std::string_view();
}

} // namespace Corvane::EngineCore
