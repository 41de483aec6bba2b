#include "EngineCore/HighLevel/Scripting/Binding/ScriptEvents.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

void Complain(const EventRules& rules, const char* text)
{
    (rules.logsErrors ? Log::ErrorF : Log::WarningF)(LogCategory::Scripting, "%s%s", rules.logPrefix, text);
}

void PushValue(MessageManager& messages, ScriptValue value, const EventRules& rules)
{
    using Type = ScriptCall::Type;
    switch (value.GetType()) {
    case Type::Boolean: return messages.PushMessageArgument(value.GetBoolean());
    case Type::Number: return messages.PushMessageArgument(value.GetNumber());
    case Type::String: return messages.PushMessageArgument(value.GetText());
    case Type::Unsupported:
        return Complain(rules, "Unsupported argument : please contact support (because it should be)");
    case Type::Handle:
        if (!value.Resolve<Object>(HandleKind::Object)) {
            Complain(rules, "Unsupported handle argument type : only use object handles");
            if (!rules.foreignHandleBecomesNil)
                return;
        }
        [[fallthrough]];
    case Type::Nil: return messages.PushMessageArgument(value.Resolve<Object>(HandleKind::Object));
    }
}

} // namespace

void ScriptEvent::Queue(Game& game, const MessageAddress& address, std::optional<float> delay) const
{
    MessageManager& messages = game.GetMessageManager();
    messages.PushMessageArgument(name);
    for (uint32_t i = 0; i < values.GetCount(); ++i)
        PushValue(messages, values[i], rules);
    delay ? messages.PostMessage(address, modelName, *delay) : messages.SendMessage(address, modelName);
}

} // namespace Corvane::EngineCore
