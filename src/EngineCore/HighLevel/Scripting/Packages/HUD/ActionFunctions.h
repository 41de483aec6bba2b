// The `hud` rows that make, find, write, start and stop actions.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore::ScriptHUD {

// The tag is read only when it is the last of exactly two arguments. One with a zero byte in it makes nothing, as for
// a component.
inline HUDAction* NewAction(CurrentHUD hud, ScriptCall& call)
{
    const std::optional<std::string_view> tag =
        call.GetArgumentCount() == 2 ? call.GetWholeText(1) : std::optional<std::string_view>(std::string_view());
    if (!tag || !call.HasRoomFor(GetTagBytes(*tag)))
        return nullptr;
    HUDAction* action = hud->CreateAction(tag->data());
    if (action)
        action->CountTag(GetTagBytes(*tag));
    return action;
}

inline void DestroyAction(HUDAction& action)
{
    if (HUDTree* hud = FindCurrentHUD())
        hud->DestroyAction(&action);
}

inline uint32_t GetActionCount(UserHUD hud)
{
    return hud->GetRegistry().GetActions().GetCount();
}

inline HUDAction* GetActionAt(UserHUD hud, uint32_t index)
{
    return hud->GetRegistry().GetActions().GetAt(index);
}

inline void SetInitialAction(CurrentHUD hud, HUDAction& action)
{
    hud->SetInitialAction(&action);
}

inline HUDAction* GetAction(CurrentHUD hud, const char* tag)
{
    return hud->GetActionFromTag(tag);
}

// Writing programs

inline void BeginActionCommand(ScriptCall& call, HUDAction& action, uint8_t type)
{
    if (call.HasRoomFor(action.GetProgramGrowthFor(sizeof type)))
        action.CommandBegin(type);
}

// What a program holds for a script handle: a token of the object, or none for a kind that has no tokens.
inline HUDHandle HandleOf(ScriptValue value)
{
    switch (value.GetHandleKind()) {
    case HandleKind::HUDComponent:
        if (const auto* component = value.Resolve<HUDElement>(HandleKind::HUDComponent))
            return component->GetHandle();
        break;
    case HandleKind::HUDAction:
        if (const auto* action = value.Resolve<HUDAction>(HandleKind::HUDAction))
            return action->GetHandle();
        break;
    case HandleKind::HUDTimer:
        if (const auto* timer = value.Resolve<HUDTimer>(HandleKind::HUDTimer))
            return timer->GetHandle();
        break;
    case HandleKind::Object:
        if (const auto* object = value.Resolve<Object>(HandleKind::Object))
            return {TokenKind::Object, object->IssueToken()};
        break;
    case HandleKind::User:
        if (const auto* user = value.Resolve<GamePlayer>(HandleKind::User))
            return {TokenKind::User, user->IssueToken()};
        break;
    default: break;
    }
    return {};
}

// A text with a zero byte in it, which would end there, is refused and told, as a text argument is: the program may
// take it for an image's name.
inline void PushActionCommandArgument(HUDAction& action, ScriptValue value)
{
    // The tag, and the largest payload: a text's length, characters and end.
    const size_t bytes = 1 + (value.GetType() == ScriptCall::Type::String ? 4 + value.GetTextSize() + 1 : 5);
    if (action.IsCommandOpen() && !value.call->HasRoomFor(action.GetProgramGrowthFor(bytes)))
        return;
    switch (value.GetType()) {
    case ScriptCall::Type::Boolean: action.CommandPushBoolean(value.GetBoolean()); break;
    case ScriptCall::Type::Number: action.CommandPushNumber(value.GetNumber()); break;
    case ScriptCall::Type::String:
        if (value.GetWholeText())
            action.CommandPushString(value.GetText());
        break;
    default: action.CommandPushHandle(HandleOf(value)); break;
    }
}

inline void PushActionCommandRuntimeArgument(ScriptCall& call, HUDAction& action, uint8_t id)
{
    if (!action.IsCommandOpen() || call.HasRoomFor(action.GetProgramGrowthFor(1 + sizeof id)))
        action.CommandPushRuntimeArgument(id);
}

inline void EndActionCommand(ScriptCall& call, HUDAction& action)
{
    if (!call.HasRoomFor(action.GetProgramGrowthFor(sizeof kHUDEndOfCommand)))
        return;
    action.CommandEnd();
    action.CommandList_Validate();
}

// Calling and controlling by tag

// The action of the tag, or null after a warning that names the row.
inline HUDAction* FindTagged(HUDTree& hud, const char* tag, const char* row)
{
    HUDAction* action = hud.GetActionFromTag(tag);
    if (!action)
        Log::WarningF(LogCategory::Scripting, "hud.%s : action '%s' not found", row, tag ? tag : "");
    return action;
}

// The texts that the call arguments would take in place of what their slots hold.
inline size_t GetCallArgumentGrowth(const HUDAction& action, ScriptValues arguments)
{
    size_t bytes = 0;
    uint32_t slot = 0;
    for (uint32_t i = 0; i < arguments.GetCount() && slot < HUDAction::kSlotCount; ++i) {
        const ScriptCall::Type type = arguments[i].GetType();
        if (type == ScriptCall::Type::String)
            bytes += action.GetCallArgument(slot)->GetGrowthFor(*arguments[i].GetWholeText());
        if (type == ScriptCall::Type::Number || type == ScriptCall::Type::String || type == ScriptCall::Type::Boolean)
            ++slot;
    }
    return bytes;
}

// A text argument with a zero byte in it refuses the call, as for a row that takes texts. So does a lack of room for
// the texts, before the call arguments change.
inline bool CallAction(CurrentHUD hud, const char* tag, ScriptValues arguments)
{
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) {
        if (arguments[i].GetType() == ScriptCall::Type::String && !arguments[i].GetWholeText())
            return false;
    }
    HUDAction* action = FindTagged(hud.hud, tag, "callAction");
    if (!action)
        return false;
    if (hud->IsActionRunning(action)) {
        Log::WarningF(LogCategory::Scripting, "hud.callAction : action '%s' already running", tag);
        return false;
    }
    if (!arguments.call->HasRoomFor(GetCallArgumentGrowth(*action, arguments)))
        return false;
    action->ClearCallArguments();
    for (uint32_t i = 0; i < arguments.GetCount(); ++i) {
        const ScriptValue value = arguments[i];
        const ScriptCall::Type type = value.GetType();
        if (type != ScriptCall::Type::Number && type != ScriptCall::Type::String && type != ScriptCall::Type::Boolean) {
            Log::Warning(LogCategory::Scripting, "Unsupported argument type");
            continue;
        }
        // Beyond the four slots the arguments are dropped.
        HUDValueSlot* slot = action->AddCallArgument();
        if (!slot)
            continue;
        if (type == ScriptCall::Type::Number)
            slot->SetNumber(value.GetNumber());
        else if (type == ScriptCall::Type::String)
            slot->SetString(value.GetText());
        else
            slot->SetBoolean(value.GetBoolean());
    }
    return hud->CallAction(action);
}

inline void StopAction(CurrentHUD hud, const char* tag)
{
    if (HUDAction* action = FindTagged(hud.hud, tag, "stopAction"))
        hud->StopAction(action, false);
}

template <bool Paused>
void PauseAction(CurrentHUD hud, const char* tag)
{
    HUDAction* action = FindTagged(hud.hud, tag, Paused ? "pauseAction" : "resumeAction");
    if (action && hud->IsActionRunning(action))
        action->SetPaused(Paused);
}

inline bool IsActionRunning(CurrentHUD hud, const char* tag)
{
    const HUDAction* action = FindTagged(hud.hud, tag, "isActionRunning");
    return action && hud->IsActionRunning(action);
}

inline bool IsActionPaused(CurrentHUD hud, const char* tag)
{
    const HUDAction* action = FindTagged(hud.hud, tag, "isActionPaused");
    return action && action->IsPaused() && hud->IsActionRunning(action);
}

inline void StopAllActions(UserHUD hud)
{
    hud->StopAllActions(false);
}

inline void PauseAllActions(UserHUD hud)
{
    hud->PauseAllActions();
}

inline void ResumeAllActions(UserHUD hud)
{
    hud->ResumeAllActions();
}

} // namespace Corvane::EngineCore::ScriptHUD
