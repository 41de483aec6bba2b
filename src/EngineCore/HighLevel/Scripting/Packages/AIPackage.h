// The functions that every model's Lua table gets: short cuts into the `ai` package, such as this.health(10) for
// ai.setget("health", 10). Like the package, they act on the running instance. All may raise Lua errors.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

struct lua_State;

namespace Corvane::EngineCore {

class AIModel;

// `table` is an absolute stack index.
namespace ModelGlue {

void SetVariableAccessors(lua_State* state, int table, const AIModel& model);
void SetCommonFunctions(lua_State* state, int table);
void SetStateFunction(lua_State* state, int table, const String& stateName);

} // namespace ModelGlue
} // namespace Corvane::EngineCore
