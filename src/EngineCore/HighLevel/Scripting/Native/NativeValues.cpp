#include "EngineCore/HighLevel/Scripting/Native/NativeValues.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <cstdlib>

namespace VZRX {

using namespace Corvane::EngineCore;

namespace {

char ring[512 * 1024];
size_t ringPosition = 0;

} // namespace

const char* CopyBytesToPool(std::string_view text)
{
    if (text.size() >= sizeof ring) {
        Log::Error(LogCategory::Scripting, "Text too large for the native string pool");
        return nullptr;
    }
    if (ringPosition + text.size() >= sizeof ring)
        ringPosition = 0;
    char* copy = ring + ringPosition;
    std::char_traits<char>::move(copy, text.data(), text.size()); // the text may lie in the ring
    copy[text.size()] = '\0';
    ringPosition += text.size() + 1;
    return copy;
}

const char* CopyStringToPool(const char* text)
{
    return text ? CopyBytesToPool(text) : nullptr;
}

std::optional<float> StringToFloat(const char* text)
{
    char* end = nullptr;
    const float number = std::strtof(text, &end);
    if (end == text)
        return std::nullopt;
    while (Ascii::IsSpace(*end))
        ++end;
    return *end == '\0' ? std::optional(number) : std::nullopt;
}

const char* FloatToString(float number)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", number);
    return CopyStringToPool(text);
}

float GetNumberValue(const AIVariable& value)
{
    if (value.type == AIVariable::Type::String)
        return value.string ? StringToFloat(value.string).value_or(0.0f) : 0.0f;
    return value.type == AIVariable::Type::Number ? value.number : 0.0f;
}

const char* GetStringValue(const AIVariable& value)
{
    if (value.type == AIVariable::Type::String)
        return value.string ? value.string : "";
    return value.type == AIVariable::Type::Number ? FloatToString(value.number) : nullptr;
}

} // namespace VZRX
