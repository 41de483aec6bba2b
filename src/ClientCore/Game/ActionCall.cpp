#include "ClientCore/Game/ActionCall.h"

#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

namespace {

AIVariable ToValue(const String& text)
{
    if (text == "true" || text == "false")
        return AIVariable(text == "true");
    const std::optional<float> number = text.IsEmpty() ? std::nullopt : text.ToFloat();
    return number ? AIVariable(*number) : AIVariable(text);
}

} // namespace

ActionCall ActionCall::FromTexts(const String& tag, std::span<const String> texts)
{
    ActionCall call{tag, {}, tag};
    for (const String& text : texts.first(std::min<size_t>(texts.size(), kMaxArgumentCount))) {
        call.description += String(call.arguments.IsEmpty() ? " : " : ", ") + text;
        call.arguments.Add(text.BeginsWith("\"") ? AIVariable(text.Mid(1, text.GetCharCount() - 2)) : ToValue(text));
    }
    return call;
}

std::optional<ActionCall> ActionCall::FromList(const String& tag, int32_t count, std::string_view list)
{
    if (count > kMaxArgumentCount) {
        Log::Warning(LogCategory::None, "too much LUA arguments (max = 4)");
        return std::nullopt;
    }
    ActionCall call{tag, {}, tag};
    if (count <= 0)
        return call;

    call.description += '(';
    while (count-- > 0) {
        const size_t comma = list.find(',');
        const String text(list.substr(0, comma));
        call.arguments.Add(ToValue(text));
        call.description += text;
        if (comma == std::string_view::npos)
            break;
        list.remove_prefix(comma + 1);
        call.description += ", ";
    }
    call.description += ')';
    return call;
}

} // namespace Corvane::ClientCore
