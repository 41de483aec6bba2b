// The Lua side of an AIStack, which owns it: one state, with a record of what has been registered in it.
// A model is one Lua table that all its instances share. Main thread only.
#pragma once

#include "EngineCore/External/LUA/LuaState.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/AI/AIStack.h"

#include <utility>

namespace Corvane::EngineCore {

class ScriptHandles;

class LuaBridge {
public:
    explicit LuaBridge(ScriptHandles& handles) : m_handles(handles) {}

    // The scripts of the new state load the files that `files` lets them (OpenBaseLibrary).
    bool CreateLuaState(const ScriptFiles& files);
    LuaState& GetLuaState() { return m_lua; }

    bool RegisterPackage(const ScriptAPIPackage& package);
    bool RegisterAPIDependencies(const AIModel& model);

    // A script that fails does not stop the registration.
    bool RegisterAIModel(AIModel& model);
    bool IsRegistered(const AIModel& model) { return Find(model) != nullptr; }
    void UnregisterAIModel(const AIModel& model); // its table stays
    void UnregisterAllAIModels();

    void SetThis(const AIModel& model);
    bool CallFunction(const AIModel* model, std::string_view name, std::span<const AIVariable> arguments);
    bool CallEntryPoint(const AIModel& model, AIEntryPoint entryPoint);
    bool RunString(std::string_view source);

private:
    // A Lua string kept in the registry. Pushing it hashes and allocates nothing.
    using Key = int;

    // The keys are kept rather than what they lead to, because scripts may assign to a model's fields.
    struct RegisteredModel {
        Ref<AIModel> model;
        std::optional<Key> folder;
        Key shortName = 0;
        Array<Key, MemoryTag::AI> entryPoints;
    };

    static Key MakeKey(lua_State* state, std::string_view text);
    static RegisteredModel MakeKeys(lua_State* state, AIModel& model);
    static void PushModelTable(lua_State* state, const RegisteredModel& registered);
    static void PushModelTable(lua_State* state, const AIModel& model);
    // Every call asks several times for the same model, and the objects of one kind tend to follow each other.
    const RegisteredModel* Find(const AIModel& model)
    {
        if (m_lastFound < m_models.GetCount() && m_models[m_lastFound].model.Get() == &model)
            return &m_models[m_lastFound];
        return Search(model);
    }
    const RegisteredModel* Search(const AIModel& model);

    template <class Entry>
    void RegisterEntry(lua_State* state, const ScriptAPIPackage& package, const Entry& entry);
    void PushTopLevelTable(lua_State* state, const String& name);
    void BuildModelTable(lua_State* state, AIModel& model);
    void LoadScript(const Script* script, AIModel& model);
    static String GetLuaName(const AIModel& model);
    // Each different failure of each handler of each model is logged once, up to a few of them: a handler that fails
    // in every frame says so once, and one that fails anew in every frame does not bury the rest of the log.
    static constexpr uint32_t kFailuresToldPerHandler = 4;
    void ReportFailure(const AIModel* model, std::string_view handler);

    ScriptHandles& m_handles;
    // Functions and constants, by package and entry: packages may share one table of constants.
    HashTable<std::pair<const void*, const void*>, bool, MemoryTag::AI> m_registeredEntries;
    StringHashTable<bool, MemoryTag::AI> m_createdTopLevelNames;
    StringHashTable<bool, MemoryTag::AI> m_reportedFailures; // by model, handler, error and caller
    StringHashTable<uint32_t, MemoryTag::AI> m_failuresTold; // by model and handler
    Array<RegisteredModel, MemoryTag::AI> m_models;
    uint32_t m_lastFound = 0;
    Key m_this = 0;
    LuaState m_lua;
};

inline bool AIStack::CallEntryPoint(AIInstance& instance, AIEntryPoint entryPoint)
{
    m_currentInstance = &instance;
    return m_bridge && m_bridge->CallEntryPoint(*instance.GetModel(), entryPoint);
}

} // namespace Corvane::EngineCore
