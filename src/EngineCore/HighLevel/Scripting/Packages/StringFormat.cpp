#include "EngineCore/HighLevel/Scripting/Packages/StringFormat.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <string>

namespace Corvane::EngineCore {

namespace {

constexpr size_t kMaxDigitCount = 2;
constexpr size_t kMaxOptionsLength = 18;

void Warn(const char* text)
{
    Log::Warning(LogCategory::Scripting, text);
}

// The length of the flags, width and precision at the start of the text.
size_t ScanOptions(std::string_view text)
{
    size_t length = std::min(text.find_first_not_of("-+ #0"), text.size());
    const auto isDigitNext = [&] { return length < text.size() && Ascii::IsDigit(text[length]); };
    const auto skipDigits = [&] {
        for (size_t i = 0; i < kMaxDigitCount && isDigitNext(); ++i)
            ++length;
    };
    skipDigits();
    if (text.substr(length).starts_with('.')) {
        ++length;
        skipDigits();
    }
    if (isDigitNext())
        Warn("invalid format (width or precision too long)");
    return length;
}

// Only what has been scanned reaches printf, and always with a value of the type that its conversion takes.
String FormatValue(std::string_view options, char conversion, ScriptValue value)
{
    if (options.size() > kMaxOptionsLength)
        return Warn("invalid format (too long)"), String();
    const auto isAmong = [&](std::string_view set) { return set.find(conversion) != set.npos; };
    const String directive = String("%") + options + conversion;

    if (isAmong("cdi"))
        return String::Format(directive.CStr(), Saturate<int32_t>(value.GetNumber()));
    if (isAmong("ouxX"))
        return String::Format(directive.CStr(), Saturate<uint32_t>(value.GetNumber()));
    if (isAmong("eEfgG"))
        return String::Format(directive.CStr(), double(value.GetNumber()));
    if (conversion == 's')
        return value.GetText() ? String::Format(directive.CStr(), value.GetText()) : String();
    return Warn("invalid option to `format'"), String();
}

} // namespace

String FormatScriptValues(std::string_view format, ScriptValues values)
{
    std::string result;
    uint32_t nextValue = 0;
    for (size_t percent; (percent = format.find('%')) != format.npos;) {
        result += format.substr(0, percent);
        format.remove_prefix(percent + 1);
        if (format.starts_with('%')) {
            result += '%';
            format.remove_prefix(1);
            continue;
        }
        const size_t length = ScanOptions(format);
        const char conversion = length < format.size() ? format[length] : '\0';
        result += FormatValue(format.substr(0, length), conversion, values[nextValue++]).CStr();
        format.remove_prefix(std::min(length + 1, format.size()));
    }
    return String(result += format);
}

} // namespace Corvane::EngineCore
