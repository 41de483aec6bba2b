#include "EngineCore/HighLevel/AI/AIModel.h"

#include "EngineCore/HighLevel/AI/AIBuiltInHandlers.h"
#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"

namespace Corvane::EngineCore {

namespace {

bool IsEmptyScript(const Script* script)
{
    return !script || script->IsFunctionEmpty();
}

template <class Entry>
void AddNamedEntries(AIModel::Table<AIModel::APIDependency<Entry>>& dependencies, const ScriptAPIPackage& package,
                     std::span<const Entry> entries, const Script::NameSet& names)
{
    for (const Entry& entry : entries) {
        if (names.Contains(entry.name))
            dependencies.Add(String(package.GetName()) + '.' + entry.name, {&package, &entry});
    }
}

} // namespace

AIModel::AIModel() : Resource(kType)
{
    SetSavable(true);
}

void AIModel::SetName(const String& name)
{
    Resource::SetName(name);

    const std::string_view fullName = GetName();
    const size_t slash = fullName.rfind('/');
    if (slash == fullName.npos) {
        m_namePath.reset();
        m_shortName = fullName;
    } else {
        m_namePath.emplace(fullName.substr(0, slash));
        m_shortName = fullName.substr(slash + 1);
    }
}

bool AIModel::IsUserHandlerName(std::string_view name)
{
    return std::ranges::count(kAIBuiltInHandlers, name, &AIBuiltInHandler::name) == 0;
}

// --- Members

void AIModel::OnTablesChanged()
{
    static uint32_t lastLayoutID = 0;
    m_layoutID = ++lastLayoutID;
    for (size_t i = 0; i < m_lifecycleHandlers.size(); ++i)
        m_lifecycleHandlers[i] = m_handlers.Get(kLifecycleHandlerNames[i]);
}

template <class Record>
void AIModel::RemoveAll(Table<Record>& table)
{
    table.RemoveAll(true);
    OnTablesChanged();
    SetModified(true);
}

void AIModel::RemoveAllVariables()
{
    RemoveAll(m_variables);
}

void AIModel::RemoveAllFunctions()
{
    RemoveAll(m_functions);
}

void AIModel::RemoveAllStates()
{
    RemoveAll(m_states);
}

void AIModel::RemoveAllHandlers()
{
    RemoveAll(m_handlers);
}

// --- Scripts

template <class Function>
void AIModel::ForEachScript(Function function) const
{
    const auto visit = [&function](Script* script, bool markedEmpty) {
        if (script)
            function(*script, markedEmpty);
    };
    for (const AIState& state : m_states.GetValues()) {
        for (const StateSlot slot : kStateSlots)
            visit(state.GetScript(slot), state.IsMarkedEmpty(slot));
    }
    for (const AIFunction& member : m_functions.GetValues())
        visit(member.script, false);
    for (const AIHandler& handler : m_handlers.GetValues())
        visit(handler.script, handler.flags.Has(AIHandler::Flag::Empty));
}

void AIModel::UpdateScriptFlags()
{
    for (AIState& state : m_states.GetValues()) {
        for (const StateSlot slot : kStateSlots)
            state.flags.Set(AIState::EmptyFlag(slot), IsEmptyScript(state.GetScript(slot)));
    }
    for (AIHandler& handler : m_handlers.GetValues())
        handler.flags.Set(AIHandler::Flag::Empty, IsEmptyScript(handler.script));
}

bool AIModel::CollectScripts(Array<Script*>& scripts) const
{
    scripts.RemoveAll();
    ForEachScript([&scripts](Script& script, bool markedEmpty) {
        if (!markedEmpty)
            scripts.Add(&script);
    });
    return !scripts.IsEmpty();
}

void AIModel::BuildAPIDependencies(const ScriptAPI* api)
{
    m_functionDependencies.RemoveAll();
    m_constantDependencies.RemoveAll();
    Array<Script*> scripts;
    if (!api || !CollectScripts(scripts))
        return;

    Script::NameSet names;
    for (const Script* script : scripts)
        script->CollectNames(names);

    for (const ScriptAPIPackage* package : api->GetPackages()) {
        if (!names.Contains(package->GetName()))
            continue;
        AddNamedEntries(m_functionDependencies, *package, package->GetFunctions(), names);
        AddNamedEntries(m_constantDependencies, *package, package->GetConstants(), names);
    }
}

bool AIModel::GetReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    ForEachScript([&](const Script& script, bool) { added |= search.Add(&script); });
    return added;
}

bool AIModel::IsModified() const
{
    ResourceSearch modifiedScripts{.modifiedOnly = true};
    return Resource::IsModified() || GetReferencedResources(modifiedScripts);
}

} // namespace Corvane::EngineCore
