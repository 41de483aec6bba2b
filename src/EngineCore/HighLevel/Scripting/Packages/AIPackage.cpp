// The `ai` package: a handler's access to its own instance.
#include "EngineCore/HighLevel/Scripting/Packages/AIPackage.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Scripting/LuaValues.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"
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

// TODO(game): queue these four through the current game's MessageManager.
int SendStateChange(lua_State*)
{
    return 0;
}
int PostStateChange(lua_State*)
{
    return 0;
}
int SendEvent(lua_State*)
{
    return 0;
}
int PostEvent(lua_State*)
{
    return 0;
}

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
    Hidden("changeState", SendStateChange),
    Hidden("sendStateChange", SendStateChange),
    Hidden("postStateChange", PostStateChange),
    Hidden("sendEvent", SendEvent),
    Hidden("postEvent", PostEvent),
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
    return SendStateChange(state);
}

constexpr luaL_Reg kCommonFunctions[] = {
    {"getObject", kGetLinkedObject},
    {"getUser", kGetLinkedUser},
    {"sendEvent", SendEvent},
    {"postEvent", PostEvent},
    {"postStateChange", PostStateChange},
    {"sendStateChange", SendStateChange},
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
