#include "EngineCore/HighLevel/HUD/HUDCommandText.h"

#include "EngineCore/HighLevel/HUD/HUDAction.h"

#include <charconv>

namespace Corvane::EngineCore {

namespace {

constexpr size_t kMaxStringSize = 1023;

// A decimal number at the front of the text, which moves past it.
template <class Number>
std::optional<Number> TakeNumber(std::string_view& text)
{
    Number value{};
    const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (failure != std::errc())
        return std::nullopt;
    text.remove_prefix(size_t(end - text.data()));
    return value;
}

bool TakeCharacter(std::string_view& text, char character)
{
    if (text.empty() || text.front() != character)
        return false;
    text.remove_prefix(1);
    return true;
}

// A number inside its payload, as the text form writes it; 0 when there is none.
template <class Number>
Number ParsePayload(std::string_view payload)
{
    while (!payload.empty() && (payload.front() == ' ' || payload.front() == '\t' || payload.front() == '+'))
        payload.remove_prefix(1);
    return TakeNumber<Number>(payload).value_or(Number{});
}

} // namespace

std::optional<HUDCommandText> HUDCommandText::Parse(std::string_view text)
{
    HUDCommandText command;
    const auto type = TakeCharacter(text, '<') ? TakeNumber<int>(text) : std::nullopt;
    if (!type || *type < 0 || *type > 255 || !TakeCharacter(text, '>'))
        return std::nullopt;
    command.type = uint8_t(*type);

    while (!text.empty()) {
        if (!TakeCharacter(text, '<'))
            return std::nullopt;
        const auto kind = TakeNumber<int>(text);
        if (!kind || !TakeCharacter(text, ','))
            return std::nullopt;
        const auto length = TakeNumber<int64_t>(text);
        if (!length || *length < 0 || !TakeCharacter(text, '>') || uint64_t(*length) > text.size())
            return std::nullopt;
        const std::string_view payload = text.substr(0, size_t(*length));
        text.remove_prefix(size_t(*length));
        if (*kind >= int(HUDTextArgumentKind::Number) && *kind <= int(HUDTextArgumentKind::RuntimeValue) &&
            command.arguments.Add({HUDTextArgumentKind(*kind), payload}) == kNoIndex)
            return std::nullopt;
    }
    return command;
}

bool CompileHUDCommandText(std::string_view text, HUDAction& action, const HUDTagResolver& resolve)
{
    const std::optional<HUDCommandText> command = HUDCommandText::Parse(text);
    if (!command)
        return false;
    action.CommandBegin(command->type);
    for (const auto& [kind, payload] : command->arguments) {
        switch (kind) {
        case HUDTextArgumentKind::Number:
        case HUDTextArgumentKind::OtherNumber: action.CommandPushNumber(ParsePayload<float>(payload)); break;
        case HUDTextArgumentKind::String:
            action.CommandPushString(payload.substr(0, std::min(payload.size(), kMaxStringSize)));
            break;
        case HUDTextArgumentKind::Boolean: action.CommandPushBoolean(ParsePayload<int32_t>(payload) != 0); break;
        case HUDTextArgumentKind::Component:
        case HUDTextArgumentKind::Timer:
        case HUDTextArgumentKind::Action: action.CommandPushHandle(resolve(kind, payload)); break;
        case HUDTextArgumentKind::RuntimeValue:
            action.CommandPushRuntimeArgument(uint8_t(ParsePayload<int32_t>(payload)));
            break;
        }
    }
    return action.CommandEnd();
}

} // namespace Corvane::EngineCore
