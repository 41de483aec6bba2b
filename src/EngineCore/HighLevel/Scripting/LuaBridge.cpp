#include "EngineCore/HighLevel/Scripting/LuaBridge.h"

#include "EngineCore/External/LUA/ChunkLoader.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptCall.h"
#include "EngineCore/HighLevel/Scripting/LuaValues.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

void PushKey(lua_State* state, int key)
{
    lua_rawgeti(state, LUA_REGISTRYINDEX, key);
}

// Replaces a table and a key by the value. Scripts may have put anything in the table's place; that gives nil.
void Descend(lua_State* state)
{
    if (lua_istable(state, -2))
        lua_rawget(state, -2);
    else {
        lua_pop(state, 1);
        lua_pushnil(state);
    }
    lua_replace(state, -2);
}

// Events carry nothing but these types; any other arrives as nil.
void PushArgument(lua_State* state, ScriptHandles& handles, const AIVariable& argument)
{
    switch (argument.GetType()) {
    case AIVariable::Type::Number: return lua_pushnumber(state, argument.GetNumberValue());
    case AIVariable::Type::String: return PushText(state, argument.GetStringValue());
    case AIVariable::Type::Boolean: return lua_pushboolean(state, argument.GetBooleanValue());
    default: return PushHandle(state, handles, HandleKind::Object, argument.GetObjectValue());
    }
}

} // namespace

bool LuaBridge::CreateLuaState(const ScriptFiles& files)
{
    if (!m_lua.Open(&files) || !m_lua.RunProtected([this](lua_State* state) { m_this = MakeKey(state, "this"); }))
        return false;
    m_lua.SetFrameValue(m_this);
    ScriptCall::ForgetRefusalForMemory();
    return true;
}

const LuaBridge::RegisteredModel* LuaBridge::Search(const AIModel& model)
{
    const auto matches = [&model](const RegisteredModel& registered) { return registered.model.Get() == &model; };
    m_lastFound = static_cast<uint32_t>(std::ranges::find_if(m_models, matches) - m_models.begin());
    return m_lastFound < m_models.GetCount() ? &m_models[m_lastFound] : nullptr;
}

// Raises no error.
inline void LuaBridge::PushModelTable(lua_State* state, const RegisteredModel& registered)
{
    if (!registered.folder) {
        PushKey(state, registered.shortName);
        lua_rawget(state, LUA_GLOBALSINDEX);
        return;
    }
    PushKey(state, *registered.folder);
    lua_rawget(state, LUA_GLOBALSINDEX);
    PushKey(state, registered.shortName);
    Descend(state);
}

void LuaBridge::PushModelTable(lua_State* state, const AIModel& model)
{
    lua_pushvalue(state, LUA_GLOBALSINDEX);
    if (const auto& folder = model.GetNamePath()) {
        PushText(state, *folder);
        Descend(state);
    }
    PushText(state, model.GetShortName());
    Descend(state);
}

void LuaBridge::SetThis(const AIModel& model)
{
    const auto assign = [this](lua_State* state, const auto& source) {
        PushKey(state, m_this);
        PushModelTable(state, source);
        lua_rawset(state, LUA_GLOBALSINDEX);
    };

    // With ready keys and raw access, nothing that a script has done can raise an error here.
    const RegisteredModel* registered = Find(model);
    if (registered && m_lua.HasRoom(3))
        assign(m_lua.Get(), *registered);
    else
        m_lua.RunProtected([&](lua_State* state) { assign(state, model); });
}

bool LuaBridge::CallEntryPoint(const AIModel& model, AIEntryPoint entryPoint)
{
    // Handlers run in every frame for every instance. With ready keys and raw access, nothing that a script has done
    // can raise an error before the call, so they need no protected body of their own. The model's table is looked
    // up once, for "this" and for the handler.
    const RegisteredModel* registered = Find(model);
    lua_State* state = m_lua.Get();
    const bool atFrameBottom = m_lua.IsAtFrameBottom();
    if (!registered || !(atFrameBottom || m_lua.HasRoom(3))) {
        SetThis(model);
        return false;
    }
    PushModelTable(state, *registered);
    // The frame's bottom holds the key of "this".
    atFrameBottom ? lua_pushvalue(state, LuaState::kFrameValue) : PushKey(state, m_this);
    lua_pushvalue(state, -2);
    lua_rawset(state, LUA_GLOBALSINDEX);
    if (entryPoint.GetIndex() >= registered->entryPoints.GetCount() || !lua_istable(state, -1)) {
        lua_pop(state, 1);
        return false;
    }
    const Key name = registered->entryPoints[entryPoint.GetIndex()];
    PushKey(state, name);
    lua_rawget(state, -2);
    // A handler whose script did not load is missing, and its loading has said why.
    if (lua_isnil(state, -1)) {
        lua_pop(state, 2);
        return false;
    }
    // From the frame's bottom, the call drops the model's table below the handler as well.
    if (!atFrameBottom)
        lua_replace(state, -2);
    if (atFrameBottom ? m_lua.CallFromFrameBottom(0) : m_lua.CallOnTop(0))
        return true;

    PushKey(state, name);
    const String handler(ToText(state, -1));
    lua_pop(state, 1);
    ReportFailure(&model, handler.View());
    return false;
}

bool LuaBridge::CallFunction(const AIModel* model, std::string_view name, std::span<const AIVariable> arguments)
{
    bool found = false;
    const bool succeeded = m_lua.RunProtected([&](lua_State* state) {
        if (model)
            PushModelTable(state, *model);
        else
            lua_pushvalue(state, LUA_GLOBALSINDEX);
        PushText(state, name);
        Descend(state);

        // Broadcast events often find no handler, and a Lua error is slow.
        found = !lua_isnil(state, -1);
        if (!found)
            return;

        const int count = static_cast<int>(arguments.size());
        luaL_checkstack(state, count, "too many arguments");
        for (const AIVariable& argument : arguments)
            PushArgument(state, m_handles, argument);
        m_lua.CallScript(count, 0);
    });
    if (found && !succeeded)
        ReportFailure(model, name);
    return found && succeeded;
}

void LuaBridge::ReportFailure(const AIModel* model, std::string_view handler)
{
    const String key = (model ? GetLuaName(*model) + '.' : String()) + handler;
    uint32_t* told = m_failuresTold.Get(key);
    if (!told) {
        m_failuresTold.Add(key, 0);
        told = m_failuresTold.Get(key);
    }
    // The error texts hold their lines.
    const String& error = m_lua.GetLastError();
    const String& caller = m_lua.GetLastErrorCaller();
    if (!told || *told > kFailuresToldPerHandler || !m_reportedFailures.Add(key + '\n' + error + '\n' + caller, true))
        return;
    if (++*told > kFailuresToldPerHandler) {
        Log::WarningF(LogCategory::Scripting, "Further errors of %s are not logged.", key.CStr());
        return;
    }
    if (m_lua.WasLastErrorMemory())
        Log::WarningF(LogCategory::Scripting, "%s: %s (the game's scripts may hold %zu MB)", key.CStr(), error.CStr(),
                      LuaState::kMemoryLimit >> 20);
    else if (caller.IsEmpty())
        Log::Warning(LogCategory::Scripting, error.CStr());
    else
        Log::WarningF(LogCategory::Scripting, "%s (called from %s)", error.CStr(), caller.CStr());
}

bool LuaBridge::RunString(std::string_view source)
{
    bool loaded = false;
    const bool succeeded = m_lua.RunProtected([&](lua_State* state) {
        loaded = LoadChunk(state, source, "?");
        if (loaded)
            m_lua.CallScript(0, 0);
        else
            Log::Warning(LogCategory::Scripting, lua_tostring(state, -1));
    });
    return loaded && succeeded;
}

} // namespace Corvane::EngineCore
