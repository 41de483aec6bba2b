// string.format: printf's directives over script values. A bad directive only warns, takes its value and adds nothing.
#pragma once

#include "EngineCore/HighLevel/Scripting/Binding/ScriptCall.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

String FormatScriptValues(std::string_view format, ScriptValues values);

} // namespace Corvane::EngineCore
