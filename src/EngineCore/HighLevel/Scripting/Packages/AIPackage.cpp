// The `ai` package: a handler's access to its own instance.
#include "EngineCore/HighLevel/Scripting/Packages/AIPackage.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptEvents.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptVariables.h"
#include "EngineCore/HighLevel/Scripting/LuaValues.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<AIInstance> : ContextTarget<AIInstance, AIInstance::GetRunningInstance> {};

namespace {

using std::string_view;

// Writes only when the value is given, and is the last argument.
VariableResult Access(AIVariable* variable, ScriptValues value)
{
    if (variable && value.GetCount() == 1)
        AssignVariable(*variable, value[0]);
    return {variable};
}

VariableResult SetGet(AIInstance& instance, string_view name, ScriptValues value)
{
    return Access(instance.GetVariable(name), value);
}

// --- Messages to the running instance

void QueueForSelf(Game& game, const AIInstance& instance, bool changesState, string_view name, ScriptValues values,
                  std::optional<float> delay)
{
    using enum MessageKind;
    constexpr EventRules kRules = {.logsErrors = true, .foreignHandleBecomesNil = true};
    const ScriptEvent event{instance.GetModel()->GetName(), name, values, kRules};
    if (const Object* object = instance.GetObject())
        event.Queue(game, MessageManager::AddressOf(*object, changesState ? ObjectStateChange : ObjectEvent), delay);
    else if (const GamePlayer* user = instance.GetUser())
        event.Queue(game, MessageManager::AddressOf(*user, changesState ? UserStateChange : UserEvent), delay);
}

void SendEvent(Game& game, AIInstance& instance, string_view name, ScriptValues values)
{
    QueueForSelf(game, instance, false, name, values, std::nullopt);
}

void PostEvent(Game& game, AIInstance& instance, float delay, string_view name, ScriptValues values)
{
    QueueForSelf(game, instance, false, name, values, delay);
}

void SendStateChange(ScriptCall& call, Game& game, AIInstance& instance, string_view name)
{
    QueueForSelf(game, instance, true, name, {&call, call.GetArgumentCount()}, std::nullopt);
}

void PostStateChange(ScriptCall& call, Game& game, AIInstance& instance, float delay, string_view name)
{
    QueueForSelf(game, instance, true, name, {&call, call.GetArgumentCount()}, delay);
}

int CallNativePluginFunction(lua_State* state)
{
    AIStack* stack = AIStack::GetCurrent();
    return stack ? stack->GetNativePlugins().Call(state, Saturate<uint32_t>(ToFloat(state, 1)), 2) : 0;
}

constexpr ScriptAPIFunction kFunctions[] = {
    Hidden(Row<&SetGet>("setget")),
    Hidden(Row<&SetGet>("setBaseVariable")),
    Hidden(Row<&AIInstance::GetObject>("getLinkedObject")),
    Hidden(Row<&AIInstance::GetUser>("getLinkedUser")),
    Hidden(Row<&SendStateChange>("changeState")),
    Hidden(Row<&SendStateChange>("sendStateChange")),
    Hidden(Row<&PostStateChange>("postStateChange")),
    Hidden(Row<&SendEvent>("sendEvent")),
    Hidden(Row<&PostEvent>("postEvent")),
    Hidden({"callNativePluginFunction", CallNativePluginFunction}),
};

template <auto Function>
constexpr lua_CFunction kBindingOf = Row<Function>("").function;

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
    ScriptCall call(state);
    PushResult(call, Access(variable, {&call, 0}));
    return call.GetResultCount();
}

// Always writes: a missing value is nil.
int SetBaseVariable(lua_State* state)
{
    lua_settop(state, 2);
    return kBindingOf<&SetGet>(state);
}

// Upvalue: the state's name.
int RequestState(lua_State* state)
{
    lua_pushvalue(state, lua_upvalueindex(1));
    lua_insert(state, 1);
    return kBindingOf<&SendStateChange>(state);
}

constexpr luaL_Reg kCommonFunctions[] = {
    {"getObject", kBindingOf<&AIInstance::GetObject>},
    {"getUser", kBindingOf<&AIInstance::GetUser>},
    {"sendEvent", kBindingOf<&SendEvent>},
    {"postEvent", kBindingOf<&PostEvent>},
    {"postStateChange", kBindingOf<&PostStateChange>},
    {"sendStateChange", kBindingOf<&SendStateChange>},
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
