// The two ends of the translation: the file layouts of Lua 5.0 and of the Lua 5.1 that is linked in.
#pragma once

#include "EngineCore/External/LUA/Translator/Prototype.h"

#include <string>

namespace Corvane::EngineCore::LuaChunk {

// Numbers are rounded to 32-bit floats. `name` is the chunk's name in the error text.
std::optional<Prototype> ReadChunk50(std::string_view chunk, const char* name, std::string& error);

std::string WriteChunk51(const Prototype& main);

} // namespace Corvane::EngineCore::LuaChunk
