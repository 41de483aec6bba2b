// The `ai` package: a handler's access to its own instance.
#include "EngineCore/HighLevel/Scripting/Packages/AIPackage.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Scripting/LuaValues.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

// An instance only runs on the current stack, so whoever has found one may call this.
ScriptHandles& Handles()
{
    return AIStack::GetCurrent()->GetHandles();
}

template <class Target>
Target* ToTarget(lua_State* state, int index, HandleKind kind)
{
    return static_cast<Target*>(Handles().Resolve(ToHandle(state, index), kind));
}

// --- Variables

// A variable keeps its type: a value that does not fit changes nothing.
void Assign(lua_State* state, AIVariable& variable, int index)
{
    switch (variable.GetType()) {
    case AIVariable::Type::Nil: break;
    case AIVariable::Type::Number:
        if (lua_isnumber(state, index))
            variable.SetNumberValue(ToFloat(state, index));
        break;
    case AIVariable::Type::String:
        if (lua_isstring(state, index))
            variable.SetStringValue(lua_tostring(state, index));
        break;
    case AIVariable::Type::Boolean:
        if (lua_isboolean(state, index))
            variable.SetBooleanValue(lua_toboolean(state, index));
        break;
    case AIVariable::Type::Table:
        if (const auto* table = ToTarget<AITable>(state, index, HandleKind::Table))
            variable.SetTableValue(*table);
        break;
    case AIVariable::Type::Object:
        if (lua_isnil(state, index) || Handles().GetKind(ToHandle(state, index)) == HandleKind::Object)
            variable.SetObjectValue(ToTarget<Object>(state, index, HandleKind::Object));
        break;
    case AIVariable::Type::HashTable:
        if (const auto* table = ToTarget<AIHashTable>(state, index, HandleKind::HashTable))
            variable.SetHashTableValue(*table);
        break;
    case AIVariable::Type::XML:
        if (const auto* document = ToTarget<XMLObject>(state, index, HandleKind::XMLObject))
            variable.SetXMLObjectValue(*document);
        break;
    }
}

// A container's handle leads to the variable's own, which the script then changes in place.
void Push(lua_State* state, AIVariable& variable)
{
    const auto pushHandle = [state](HandleKind kind, void* target) { PushHandle(state, Handles(), kind, target); };
    switch (variable.GetType()) {
    case AIVariable::Type::Nil: return lua_pushnil(state);
    case AIVariable::Type::Number: return lua_pushnumber(state, variable.GetNumberValue());
    case AIVariable::Type::String: return PushText(state, variable.GetStringValue());
    case AIVariable::Type::Boolean: return lua_pushboolean(state, variable.GetBooleanValue());
    case AIVariable::Type::Table: return pushHandle(HandleKind::Table, variable.GetTableValue());
    case AIVariable::Type::Object: return pushHandle(HandleKind::Object, variable.GetObjectValue());
    case AIVariable::Type::HashTable: return pushHandle(HandleKind::HashTable, variable.GetHashTableValue());
    case AIVariable::Type::XML: return pushHandle(HandleKind::XMLObject, variable.GetXMLObjectValue());
    }
}

// Writes only when the value is given, and is the last argument.
int AccessVariable(lua_State* state, AIVariable* variable, int valueIndex)
{
    if (!variable) {
        lua_pushnil(state);
        return 1;
    }
    if (lua_gettop(state) == valueIndex)
        Assign(state, *variable, valueIndex);
    Push(state, *variable);
    return 1;
}

int SetGet(lua_State* state)
{
    const std::string_view name = ToText(state, 1);
    AIInstance* instance = AIInstance::GetRunningInstance();
    return AccessVariable(state, instance ? instance->GetVariable(name) : nullptr, 2);
}

// --- The owner

template <auto getOwner, HandleKind kind>
int GetLinked(lua_State* state)
{
    if (const AIInstance* instance = AIInstance::GetRunningInstance())
        PushHandle(state, Handles(), kind, (instance->*getOwner)());
    else
        lua_pushnil(state);
    return 1;
}

constexpr lua_CFunction kGetLinkedObject = GetLinked<&AIInstance::GetObject, HandleKind::Object>;
constexpr lua_CFunction kGetLinkedUser = GetLinked<&AIInstance::GetUser, HandleKind::User>;

// --- Messages to the running instance

void PushEventArgument(lua_State* state, int index, MessageManager& messages)
{
    switch (lua_type(state, index)) {
    case LUA_TBOOLEAN: return messages.PushMessageArgument(lua_toboolean(state, index) != 0);
    case LUA_TNUMBER: return messages.PushMessageArgument(ToFloat(state, index));
    case LUA_TSTRING: return messages.PushMessageArgument(std::string_view(lua_tostring(state, index)));
    case LUA_TLIGHTUSERDATA:
        if (Handles().GetKind(ToHandle(state, index)) != HandleKind::Object)
            Log::Error(LogCategory::Scripting, "Unsupported handle argument type : only use object handles");
        [[fallthrough]];
    case LUA_TNIL: return messages.PushMessageArgument(ToTarget<Object>(state, index, HandleKind::Object));
    default: Log::Error(LogCategory::Scripting, "Unsupported argument : please contact support (because it should be)");
    }
}

enum class Request { Event, StateChange };
enum class Timing { Now, Delayed };

// None when the owner has gone while the handler runs.
std::optional<MessageAddress> AddressOfOwner(const AIInstance& instance, Request request)
{
    using enum MessageKind;
    const bool event = request == Request::Event;
    if (const Object* object = instance.GetObject())
        return MessageManager::AddressOf(*object, event ? ObjectEvent : ObjectStateChange);
    if (const GamePlayer* user = instance.GetUser())
        return MessageManager::AddressOf(*user, event ? UserEvent : UserStateChange);
    return std::nullopt;
}

// Arguments: the delay if there is one, the name of the handler or state, then those of an event.
template <Request request, Timing timing>
int QueueMessage(lua_State* state)
{
    constexpr int kNameIndex = timing == Timing::Delayed ? 2 : 1;
    const std::string_view name = ToText(state, kNameIndex);

    const AIInstance* instance = AIInstance::GetRunningInstance();
    const auto address = instance ? AddressOfOwner(*instance, request) : std::nullopt;
    Game* game = Kernel::GetInstance().GetCurrentGame();
    if (!address || !game)
        return 0;

    MessageManager& messages = game->GetMessageManager();
    messages.PushMessageArgument(name);
    if constexpr (request == Request::Event) {
        for (int index = kNameIndex + 1; index <= lua_gettop(state); ++index)
            PushEventArgument(state, index, messages);
    }

    const String& modelName = instance->GetModel()->GetShortName();
    if constexpr (timing == Timing::Delayed)
        messages.PostMessage(*address, modelName, ToFloat(state, 1));
    else
        messages.SendMessage(*address, modelName);
    return 0;
}

constexpr lua_CFunction kSendStateChange = QueueMessage<Request::StateChange, Timing::Now>;
constexpr lua_CFunction kPostStateChange = QueueMessage<Request::StateChange, Timing::Delayed>;
constexpr lua_CFunction kSendEvent = QueueMessage<Request::Event, Timing::Now>;
constexpr lua_CFunction kPostEvent = QueueMessage<Request::Event, Timing::Delayed>;

// --- Plug-ins

int CallNativePluginFunction(lua_State*)
{
    // TODO(binding): call the plug-in function of that index in the current stack's list.
    return 0;
}

constexpr ScriptAPIFunction Hidden(const char* name, lua_CFunction function)
{
    return {.name = name, .function = function, .hidden = true};
}

constexpr ScriptAPIFunction kFunctions[] = {
    Hidden("setget", SetGet),
    Hidden("setBaseVariable", SetGet),
    Hidden("getLinkedObject", kGetLinkedObject),
    Hidden("getLinkedUser", kGetLinkedUser),
    Hidden("changeState", kSendStateChange),
    Hidden("sendStateChange", kSendStateChange),
    Hidden("postStateChange", kPostStateChange),
    Hidden("sendEvent", kSendEvent),
    Hidden("postEvent", kPostEvent),
    Hidden("callNativePluginFunction", CallNativePluginFunction),
};

// --- The short cuts in a model's table

struct VariableSlot {
    uint32_t layoutID;
    uint32_t index;
};

// Upvalues: a VariableSlot and the variable's name. The name serves when an instance of another model is running,
// or the model has been reloaded.
int VariableAccessor(lua_State* state)
{
    const auto& slot = *static_cast<const VariableSlot*>(lua_touserdata(state, lua_upvalueindex(1)));
    AIVariable* variable = nullptr;
    if (AIInstance* instance = AIInstance::GetRunningInstance()) {
        variable = instance->GetModel()->GetLayoutID() == slot.layoutID
                       ? instance->GetVariableAt(slot.index)
                       : instance->GetVariable(ToText(state, lua_upvalueindex(2)));
    }
    return AccessVariable(state, variable, 1);
}

// Always writes: a missing value is nil.
int SetBaseVariable(lua_State* state)
{
    lua_settop(state, 2);
    return SetGet(state);
}

// Upvalue: the state's name.
int RequestState(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    return kSendStateChange(state);
}

constexpr luaL_Reg kCommonFunctions[] = {
    {"getObject", kGetLinkedObject},
    {"getUser", kGetLinkedUser},
    {"sendEvent", kSendEvent},
    {"postEvent", kPostEvent},
    {"postStateChange", kPostStateChange},
    {"sendStateChange", kSendStateChange},
    {"setBaseVariable", SetBaseVariable},
};

} // namespace

constexpr ScriptAPIPackage kAIPackage("ai", kFunctions);

void ModelGlue::SetVariableAccessors(lua_State* state, int table, const AIModel& model)
{
    for (uint32_t index = 0; const String& name : model.GetVariables().GetKeys()) {
        ::new (lua_newuserdata(state, sizeof(VariableSlot))) VariableSlot{model.GetLayoutID(), index++};
        PushText(state, name);
        lua_pushcclosure(state, VariableAccessor, 2);
        lua_setfield(state, table, name.CStr());
    }
}

void ModelGlue::SetCommonFunctions(lua_State* state, int table)
{
    for (const auto& [name, function] : kCommonFunctions) {
        lua_pushcfunction(state, function);
        lua_setfield(state, table, name);
    }
}

void ModelGlue::SetStateFunction(lua_State* state, int table, const String& stateName)
{
    PushText(state, stateName);
    lua_pushcclosure(state, RequestState, 1);
    lua_setfield(state, table, stateName.CStr());
}

} // namespace Corvane::EngineCore
