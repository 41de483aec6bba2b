// The text of run-time errors, which names the AI model, its member and the line:
// "[Handler] Hero.onInit (line 12): attempt to call a nil value".
#pragma once

#include <string>
#include <string_view>

struct lua_State;

namespace Corvane::EngineCore {

// A message handler. It rewords the errors of the virtual machine; what a script or a C function raises stays as it is.
int DescribeError(lua_State* state);

// Where the handler or state stands that called the function which raised the error being handled on `state`, as
// "[Handler] Hero.onEnterFrame (line 7)". Empty when the error is the handler's own, or no handler called it.
std::string DescribeCallingHandler(lua_State* state);

// The Lua function nearest to that level of the stack, as "[Handler] Hero.onInit (line 12)"; empty for none.
std::string DescribeLuaFunction(lua_State* state, int level);

// The same for the error on top of `state`, which has ended the coroutine.
void DescribeCoroutineError(lua_State* state, lua_State* coroutine);

// Raises an error of a C function that a script called, as the virtual machine's read: after the place of the call,
// "[Function] Hero.f (line 2): cannot read Level.lua". Does not return.
int RaiseAtCall(lua_State* state, std::string_view message);

// A script's text as a message names it: whole, each zero byte written as \0, where a C text would end.
std::string ShowText(std::string_view text);

} // namespace Corvane::EngineCore
