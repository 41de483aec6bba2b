// How the engine reads native values, and the ring that holds the texts it hands out. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"

#include <optional>
#include <string_view>

namespace VZRX {

// Zero-terminated. Null, with an error, for a text that is larger than the whole ring.
const char* CopyBytesToPool(std::string_view text);
const char* CopyStringToPool(const char* text);

// White space may surround the number, but nothing else.
std::optional<float> StringToFloat(const char* text);
const char* FloatToString(float number);

// A text counts as a number, and a number as a text. Anything else gives 0, or null.
float GetNumberValue(const AIVariable& value);
const char* GetStringValue(const AIVariable& value);

} // namespace VZRX
