#include "EngineCore/HighLevel/Scripting/LuaBridge.h"

#include "EngineCore/External/LUA/ChunkLoader.h"
#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/HighLevel/Scripting/Packages/AIPackage.h"
#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

void PushValue(lua_State* state, const ScriptAPIFunction& entry)
{
    entry.function ? lua_pushcfunction(state, entry.function) : lua_pushnil(state);
}

void PushValue(lua_State* state, const ScriptAPIConstant& entry)
{
    if (const auto* number = std::get_if<float>(&entry.value))
        lua_pushnumber(state, *number);
    else if (const auto* text = std::get_if<const char*>(&entry.value))
        lua_pushstring(state, *text);
    else
        lua_pushnil(state);
}

// Stores a new table in the table at that index, and leaves it on the stack.
void PushNewTable(lua_State* state, int parent, const char* name)
{
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfield(state, parent, name);
}

void PushPackageTable(lua_State* state, const ScriptAPIPackage& package)
{
    lua_getglobal(state, package.GetName());
    if (lua_isnil(state, -1)) {
        lua_pop(state, 1);
        PushNewTable(state, LUA_GLOBALSINDEX, package.GetName());
    }
}

// The scripts of a model in a folder are run inside the folder's table, but their functions need the packages.
void GiveFunctionsTheGlobals(lua_State* state, int table)
{
    if (!lua_istable(state, table))
        return;
    for (lua_pushnil(state); lua_next(state, table); lua_pop(state, 1)) {
        if (lua_isfunction(state, -1)) {
            lua_pushvalue(state, LUA_GLOBALSINDEX);
            lua_setfenv(state, -2);
        }
    }
}

} // namespace

String LuaBridge::GetLuaName(const AIModel& model)
{
    const auto& folder = model.GetNamePath();
    return folder ? *folder + '.' + model.GetShortName() : model.GetShortName();
}

// --- Packages

template <class Entry>
void LuaBridge::RegisterEntry(lua_State* state, const ScriptAPIPackage& package, const Entry& entry)
{
    const std::pair<const void*, const void*> key(&package, &entry);
    if (m_registeredEntries.Contains(key))
        return;
    PushPackageTable(state, package);
    PushValue(state, entry);
    lua_setfield(state, -2, entry.name);
    lua_pop(state, 1);
    m_registeredEntries.Add(key, true);
}

bool LuaBridge::RegisterPackage(const ScriptAPIPackage& package)
{
    return m_lua.RunProtected([&](lua_State* state) {
        PushPackageTable(state, package);
        for (const ScriptAPIFunction& entry : package.GetFunctions())
            RegisterEntry(state, package, entry);
        for (const ScriptAPIConstant& entry : package.GetConstants())
            RegisterEntry(state, package, entry);
    });
}

bool LuaBridge::RegisterAPIDependencies(const AIModel& model)
{
    return m_lua.RunProtected([&](lua_State* state) {
        for (const auto& [package, entry] : model.GetAPIFunctionsDependencies().GetValues())
            RegisterEntry(state, *package, *entry);
        for (const auto& [package, entry] : model.GetAPIConstantsDependencies().GetValues())
            RegisterEntry(state, *package, *entry);
    });
}

// --- Models

LuaBridge::Key LuaBridge::MakeKey(lua_State* state, std::string_view text)
{
    PushText(state, text);
    return luaL_ref(state, LUA_REGISTRYINDEX);
}

LuaBridge::RegisteredModel LuaBridge::MakeKeys(lua_State* state, AIModel& model)
{
    RegisteredModel registered;
    registered.model = &model;
    if (const auto& folder = model.GetNamePath())
        registered.folder = MakeKey(state, *folder);
    registered.shortName = MakeKey(state, model.GetShortName());

    for (const char* name : kLifecycleHandlerNames)
        registered.entryPoints.Add(MakeKey(state, name));
    for (const String& name : model.GetStates().GetKeys()) {
        for (const StateSlot slot : kStateSlots)
            registered.entryPoints.Add(MakeKey(state, name + GetSuffix(slot)));
    }
    return registered;
}

// The first model to need the name replaces whatever global had it.
void LuaBridge::PushTopLevelTable(lua_State* state, const String& name)
{
    if (m_createdTopLevelNames.Add(name, true))
        PushNewTable(state, LUA_GLOBALSINDEX, name.CStr());
    else
        lua_getglobal(state, name.CStr());
}

void LuaBridge::LoadScript(const Script* script, AIModel& model)
{
    if (!script || !script->HasCode())
        return;

    bool loaded = false;
    const bool succeeded = m_lua.RunProtected([&](lua_State* state) {
        if (!LoadChunk(state, script->GetCode(), script->GetName().CStr())) {
            Log::Warning(LogCategory::Scripting, "LUA Error ! Unable to load buffer");
            const char* cause = lua_isstring(state, -1) ? lua_tostring(state, -1) : "";
            Log::WarningF(LogCategory::Scripting, "%s: %s", script->GetName().CStr(), cause);
            lua_error(state);
        }
        // A script knows its model by the short name alone.
        if (const auto& folder = model.GetNamePath()) {
            lua_getglobal(state, folder->CStr());
            if (!lua_istable(state, -1))
                luaL_error(state, "the folder '%s' is no longer a table", folder->CStr());
            lua_setfenv(state, -2);
        }
        loaded = true;
        m_lua.CallScript(0, 0);
    });
    if (succeeded)
        return;
    Kernel::GetInstance().SetFaultyAIModel(&model);
    // What the script runs besides defining its function.
    if (loaded)
        ReportFailure(&model, script->GetName().View());
}

// The order decides clashes of names: what is set later wins.
void LuaBridge::BuildModelTable(lua_State* state, AIModel& model)
{
    const auto& folder = model.GetNamePath();
    PushTopLevelTable(state, folder ? *folder : model.GetShortName());
    if (folder)
        PushNewTable(state, lua_gettop(state), model.GetShortName().CStr());
    const int table = lua_gettop(state);

    ModelGlue::SetVariableAccessors(state, table, model);
    ModelGlue::SetCommonFunctions(state, table);

    for (const AIFunction& function : model.GetFunctions().GetValues())
        LoadScript(function.script, model);
    for (uint32_t i = 0; i < model.GetStates().GetCount(); ++i) {
        for (const Script* script : model.GetStates().GetAt(i).scripts)
            LoadScript(script, model);
        ModelGlue::SetStateFunction(state, table, model.GetStates().GetKeyAt(i));
    }
    for (const AIHandler& handler : model.GetHandlers().GetValues())
        LoadScript(handler.script, model);

    if (folder) {
        PushModelTable(state, model);
        GiveFunctionsTheGlobals(state, lua_gettop(state));
    }
}

bool LuaBridge::RegisterAIModel(AIModel& model)
{
    bool added = false;
    m_lua.RunProtected([&](lua_State* state) {
        BuildModelTable(state, model);
        added = !IsRegistered(model) && m_models.Add(MakeKeys(state, model)) != kNoIndex;
    });

    if (added)
        Log::MessageF(LogCategory::Scripting, "Registered AIModel '%s'", GetLuaName(model).CStr());
    else
        Log::WarningF(LogCategory::Scripting, "Failed Registering AIModel '%s'", GetLuaName(model).CStr());
    return added;
}

void LuaBridge::UnregisterAIModel(const AIModel& model)
{
    const RegisteredModel* registered = Find(model);
    if (!registered)
        return;

    m_lua.RunProtected([registered](lua_State* state) {
        luaL_unref(state, LUA_REGISTRYINDEX, registered->folder.value_or(LUA_NOREF));
        luaL_unref(state, LUA_REGISTRYINDEX, registered->shortName);
        for (const Key key : registered->entryPoints)
            luaL_unref(state, LUA_REGISTRYINDEX, key);
    });
    Log::MessageF(LogCategory::Scripting, "Unregistered AIModel '%s'", model.GetName().CStr());
    m_models.RemoveAt(static_cast<uint32_t>(registered - m_models.begin()));
}

void LuaBridge::UnregisterAllAIModels()
{
    while (!m_models.IsEmpty())
        UnregisterAIModel(*m_models[0].model);
    m_createdTopLevelNames.RemoveAll();
}

} // namespace Corvane::EngineCore
