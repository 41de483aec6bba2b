// The resource that declares one scripted behaviour: variables, functions, states and event handlers.
// The code is in Script resources, found by names made from the model's and the member's. Main thread only.
#pragma once

#include "EngineCore/HighLevel/AI/AIEntryPoint.h"
#include "EngineCore/HighLevel/AI/AIVariable.h"
#include "EngineCore/HighLevel/Scripting/Script.h"
#include "EngineCore/LowLevel/Core/Flags.h"

#include <optional>

namespace Corvane::EngineCore {

class ScriptAPI;
class ScriptAPIPackage;
struct ScriptAPIConstant;
struct ScriptAPIFunction;

struct AIVariableTemplate {
    AIVariable initialValue{0.0f};

    // The editor's notes, which only travel from file to file.
    String infoText;
    uint8_t infoByte0 = 0;
    uint8_t infoByte1 = 0;
    String infoText2;
};

struct AIFunction {
    Ref<Script> script;
};

struct AIState {
    enum class Flag : uint8_t { EnterEmpty = 0x1, LoopEmpty = 0x2, LeaveEmpty = 0x4 };

    static constexpr Flag EmptyFlag(StateSlot slot) { return static_cast<Flag>(1 << ToUnderlying(slot)); }

    Script* GetScript(StateSlot slot) const { return scripts[ToUnderlying(slot)]; }
    bool IsMarkedEmpty(StateSlot slot) const { return flags.Has(EmptyFlag(slot)); }
    // Older files mark nothing, so the script is asked as well.
    bool HasCode(StateSlot slot) const { return !IsMarkedEmpty(slot) && GetScript(slot) && GetScript(slot)->HasCode(); }

    std::array<Ref<Script>, kStateSlots.size()> scripts;
    Flags<Flag> flags;
};

struct AIHandler {
    enum class Flag : uint8_t { User = 0x2, Empty = 0x4 };

    // Whether the engine raises its own event of that name. What scripts send reaches a handler whatever its flags.
    bool TakesEngineEvents() const { return !flags.HasAny({Flag::User, Flag::Empty}); }

    Ref<Script> script;
    Flags<Flag> flags;
};

class AIModel final : public Resource {
public:
    template <class Record>
    using Table = StringHashTable<Record, MemoryTag::AI>;

    template <class Entry>
    struct APIDependency {
        const ScriptAPIPackage* package;
        const Entry* entry;
    };
    using APIFunctionsDependency = APIDependency<ScriptAPIFunction>;
    using APIConstantsDependency = APIDependency<ScriptAPIConstant>;

    static constexpr Type kType = Type::AIModel;

    AIModel();

    // "Zone/Boss" has the path "Zone" and the short name "Boss". A name without a slash has no path.
    void SetName(const String& name) override;
    const String& GetShortName() const { return m_shortName; }
    const std::optional<String>& GetNamePath() const { return m_namePath; }

    const Table<AIVariableTemplate>& GetVariables() const { return m_variables; }
    const Table<AIFunction>& GetFunctions() const { return m_functions; }
    const Table<AIState>& GetStates() const { return m_states; }
    const Table<AIHandler>& GetHandlers() const { return m_handlers; }
    void RemoveAllVariables();
    void RemoveAllFunctions();
    void RemoveAllStates();
    void RemoveAllHandlers();

    // Differs between models, and changes whenever the indices of the variables do.
    uint32_t GetLayoutID() const { return m_layoutID; }

    const String& GetInitialState() const { return m_initialState; }
    uint32_t GetInitialStateIndex() const { return m_states.SearchIndex(m_initialState); } // or kNoIndex

    // True unless the name is that of one of the engine's own events.
    static bool IsUserHandlerName(std::string_view name);
    bool Handles(LifecycleEvent event) const
    {
        const AIHandler* handler = m_lifecycleHandlers[ToUnderlying(event)];
        return handler && handler->TakesEngineEvents();
    }

    // Marks the states and handlers whose script is missing or has an empty body.
    void UpdateScriptFlags();
    // Lists the scripts that are not so marked. False when there is none.
    bool CollectScripts(Array<Script*>& scripts) const;

    // The API entries that the scripts name, keyed by "package.entry". Only those are registered in Lua.
    void BuildAPIDependencies(const ScriptAPI* api);
    const Table<APIFunctionsDependency>& GetAPIFunctionsDependencies() const { return m_functionDependencies; }
    const Table<APIConstantsDependency>& GetAPIConstantsDependencies() const { return m_constantDependencies; }

    bool IsModified() const override;
    bool GetReferencedResources(ResourceSearch& search) const override;
    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override;             // false for an old model whose scripts could not be renamed
    bool CopyFiles(const String& newName) override; // the model and its scripts

private:
    class Reader;

    void OnTablesChanged();
    template <class Record>
    void RemoveAll(Table<Record>& table);

    // Every script that a member holds, with whether the member is marked empty.
    template <class Function>
    void ForEachScript(Function function) const;

    uint32_t m_storedWord = 0;            // only travels from file to file
    bool m_hasEarlierScriptNames = false; // a file of the current version would not find those scripts
    String m_shortName;
    std::optional<String> m_namePath;
    Table<AIVariableTemplate> m_variables;
    Table<AIFunction> m_functions;
    Table<AIState> m_states;
    Table<AIHandler> m_handlers;
    String m_initialState;
    Table<APIFunctionsDependency> m_functionDependencies;
    Table<APIConstantsDependency> m_constantDependencies;

    uint32_t m_layoutID = 0;
    std::array<const AIHandler*, kLifecycleHandlerNames.size()> m_lifecycleHandlers{};
};

} // namespace Corvane::EngineCore
