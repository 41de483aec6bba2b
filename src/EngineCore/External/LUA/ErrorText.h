// The text of run-time errors, which names the AI model, its member and the line:
// "[Handler] Hero.onInit (line 12): attempt to call a nil value".
#pragma once

struct lua_State;

namespace Corvane::EngineCore {

// A message handler. It rewords the errors of the virtual machine; what a script or a C function raises stays as it is.
int DescribeError(lua_State* state);

// The same for the error on top of `state`, which has ended the coroutine.
void DescribeCoroutineError(lua_State* state, lua_State* coroutine);

} // namespace Corvane::EngineCore
