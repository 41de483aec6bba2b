// Reaches the scripts that run from outside them: it ends them once a deadline has passed, or lets the host look at
// its events between two of their instructions. A hook does so, set only while one of these is asked, so that scripts
// run at their full speed the rest of the time: it looks after a count of instructions, and as a function returns to a
// script, which a slow function of the engine's or of Lua's library may take long to do. One for the process; the Lua
// states register themselves.
//
// Lua lets a hook be set from a signal handler on the thread that runs the script. The calls marked
// async-signal-safe below can be made from any thread: on another, they pass a signal to the thread of the scripts,
// whose handler sets the hooks. The rest are for that thread alone.
#pragma once

#include "EngineCore/External/LUA/Lua.h"

#include <cstdint>

namespace Corvane::EngineCore::LuaInterrupt {

// In nanoseconds of the monotonic clock.
constexpr int64_t kNoDeadline = INT64_MAX;
int64_t Now(); // async-signal-safe

// A script that runs past the deadline ends with a Lua error, and so does every script after it, soon, until the
// deadline is lifted. Async-signal-safe.
void EndScriptsAt(int64_t deadline);
void LiftDeadline();
bool IsPastDeadline();

// Calls the lookout between two instructions of the script that runs, if one runs; else before the first instruction
// of the next. Async-signal-safe.
void LookIn();
// The lookout may end scripts, but not run any. An empty one looks at nothing.
void SetLookout(void (*lookout)());

// A state is reached from its registration to its unregistration. At most a few at once; false past them.
bool Register(lua_State* state);
void Unregister(lua_State* state);
// A coroutine's own stack is reached only while it runs, between these two. Resuming costs two stores more.
lua_State* EnterCoroutine(lua_State* coroutine);
void LeaveCoroutine(lua_State* outer);

// The engine's calls into its states mark themselves as they begin, so that the hook gives what the engine runs after a
// script that it ended a moment of its own; but not those that a script makes through the engine, as the handlers of a
// dispatch that it asks for, which are part of the script's own call. The outermost calls mark their end too, so that
// a watch can tell a script that holds the thread: the count is odd while one runs. Each mark is a plain store.
void MarkCall();
void MarkOutermostCallBegin();
void MarkOutermostCallEnd();
uint32_t GetOutermostCallMarks(); // from any thread

} // namespace Corvane::EngineCore::LuaInterrupt
