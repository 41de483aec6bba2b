// The engine's script API, with all its packages. The kernel owns it and hands it to every game's AIStack.
#pragma once

#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

class AIScriptAPI : public ScriptAPI {
public:
    AIScriptAPI();
};

// A script names resources relative to the folder of its own model.
String AIScriptAPIBuildFullResourceName(std::string_view name);

} // namespace Corvane::EngineCore
