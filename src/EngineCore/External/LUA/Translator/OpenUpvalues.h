// Finds the registers of a Lua 5.0 function that closures may still point at.
//
// A call's frame lies over the caller's higher registers, and the virtual machine trusts what it keeps there. The
// compiler closes such upvalues before it reuses their registers, but a damaged chunk need not.
#pragma once

#include "EngineCore/External/LUA/Translator/Prototype.h"

#include <bitset>

namespace Corvane::EngineCore::LuaChunk {

using RegisterSet = std::bitset<256>;

// For each instruction, the registers that are open on some path to it. The nested functions must be untranslated.
std::vector<RegisterSet> FindOpenUpvalues(const Prototype& function);

} // namespace Corvane::EngineCore::LuaChunk
