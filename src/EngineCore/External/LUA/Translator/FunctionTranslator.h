// Rewrites the code of a Lua 5.0 function for the Lua 5.1 virtual machine.
#pragma once

#include "EngineCore/External/LUA/Translator/Prototype.h"

namespace Corvane::EngineCore::LuaChunk {

// Translates in place, nested functions included. False for code that names a register, constant, upvalue, function
// or instruction that is not there, or that no longer fits the machine's limits.
bool TranslateFunction(Prototype& function);

} // namespace Corvane::EngineCore::LuaChunk
