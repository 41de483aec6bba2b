// The model's file holds only declarations. The scripts are bound while it is read, by their generated names.
#include "EngineCore/HighLevel/AI/AIModel.h"

#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

[[maybe_unused]] constexpr uint8_t kVersionNoInlineTexts = 2;
constexpr uint8_t kVersionHandlerFlags = 3;
constexpr uint8_t kVersionStoredWord = 4;
constexpr uint8_t kVersionSingleGroup = 5; // before, the members came in a base group and a meta group
constexpr uint8_t kVersionTableElements = 6;
constexpr uint8_t kVersionVariableNotes = 7;
constexpr uint8_t kVersionXMLText = 8;
constexpr uint8_t kVersionStateFlags = 9;
constexpr uint8_t kVersion = kVersionStateFlags;

// The prefix that the group gives to the kind in a script's name, as in Enemy_BaseState_Idle_onEnter.
using Group = std::string_view;
constexpr Group kSingleGroup = "";
constexpr Group kBaseGroup = "Base";
constexpr Group kMetaGroup = "Meta";

template <class Record, class WriteRecord>
void WriteRecords(File& file, const AIModel::Table<Record>& table, WriteRecord writeRecord)
{
    file << table.GetCount();
    for (uint32_t i = 0; i < table.GetCount(); ++i) {
        const FileSection section(file);
        file << table.GetKeyAt(i);
        writeRecord(table.GetAt(i));
    }
}

bool WriteVariable(File& file, const AIVariableTemplate& variable)
{
    const AIVariable& value = variable.initialValue;
    file << static_cast<uint32_t>(value.GetType()) << variable.infoText;
    const bool written = value.SaveContent(file);
    if (value.GetType() == AIVariable::Type::HashTable)
        file << Spare<uint32_t>();
    file << variable.infoByte0 << variable.infoByte1 << variable.infoText2;
    return written;
}

} // namespace

class AIModel::Reader {
public:
    Reader(AIModel& model, File& file, uint8_t version) : m_model(model), m_file(file), m_version(version) {}

    void Read()
    {
        if (m_version >= kVersionStoredWord)
            m_file >> m_model.m_storedWord;

        const Group firstGroup = IsGrouped() ? kBaseGroup : kSingleGroup;
        ReadRecords(m_model.m_variables, firstGroup, &Reader::ReadVariable);
        ReadRecords(m_model.m_functions, firstGroup, &Reader::ReadFunction);
        ReadRecords(m_model.m_states, firstGroup, &Reader::ReadState);

        m_file >> m_model.m_initialState;
        if (!m_model.m_states.Contains(m_model.m_initialState))
            m_model.m_initialState.Empty();

        if (IsGrouped()) {
            ReadRecords(m_model.m_variables, kMetaGroup, &Reader::ReadVariable);
            ReadRecords(m_model.m_functions, kMetaGroup, &Reader::ReadFunction);
        }
        ReadRecords(m_model.m_handlers, IsGrouped() ? kMetaGroup : kSingleGroup, &Reader::ReadHandler);
    }

    // The editor brings an old model up to date, but only once all its scripts have their new names.
    bool ShouldUpgrade() const { return IsGrouped() && !Kernel::GetInstance().IsPlayerMode() && m_allScriptsRenamed; }

private:
    bool IsGrouped() const { return m_version < kVersionSingleGroup; }

    // A count, then a section for each record. The first record of a name wins.
    template <class Record>
    void ReadRecords(Table<Record>& table, Group group, Record (Reader::*readRecord)(const String&))
    {
        m_group = group;
        const uint32_t count = m_file.ReadCount(2 * sizeof(uint32_t));
        table.Reserve(count);
        for (uint32_t i = 0; i < count && !m_file.HasOverrun(); ++i) {
            const FileSection section(m_file);
            const auto name = m_file.Read<String>();
            if (!m_file.HasOverrun() && !table.Contains(name))
                table.Add(name, (this->*readRecord)(name));
        }
    }

    bool StoresContent(AIVariable::Type type) const
    {
        switch (type) {
        case AIVariable::Type::Table: return m_version >= kVersionTableElements;
        case AIVariable::Type::XML: return m_version >= kVersionXMLText;
        default: return true;
        }
    }

    AIVariableTemplate ReadVariable(const String&)
    {
        AIVariableTemplate variable;
        AIVariable& value = variable.initialValue;
        const auto type = m_file.Read<uint32_t>();
        value.SetType(type <= UINT8_MAX ? static_cast<AIVariable::Type>(type) : AIVariable::Type::Nil);

        m_file >> variable.infoText;
        if (IsGrouped())
            m_file >> Spare<uint8_t>();
        if (StoresContent(value.GetType()))
            (void)value.LoadContent(m_file); // it fails only by an overrun, which FinishLoad reports
        if (value.GetType() == AIVariable::Type::HashTable && !IsGrouped())
            m_file >> Spare<uint32_t>();
        if (m_version >= kVersionVariableNotes)
            m_file >> variable.infoByte0 >> variable.infoByte1 >> variable.infoText2;
        return variable;
    }

    AIFunction ReadFunction(const String& name) { return {BindScript("Function", name)}; }

    AIState ReadState(const String& name)
    {
        AIState state;
        if (m_version >= kVersionStateFlags)
            m_file >> state.flags;
        for (const StateSlot slot : kStateSlots)
            state.scripts[ToUnderlying(slot)] = BindScript("State", name + GetSuffix(slot));
        return state;
    }

    AIHandler ReadHandler(const String& name)
    {
        AIHandler handler;
        if (m_version >= kVersionHandlerFlags)
            m_file >> handler.flags;
        else
            handler.flags.Set(AIHandler::Flag::User, IsUserHandlerName(name));
        handler.script = BindScript("Handler", name);
        return handler;
    }

    Ref<Script> BindScript(std::string_view kind, std::string_view member)
    {
        const auto nameIn = [&](Group group) { return m_model.GetName() + '_' + group + kind + '_' + member; };
        if (ShouldUpgrade()) {
            if (Ref<Resource> copy = GetFactory().CopyResource(Script::kType, nameIn(m_group), nameIn(kSingleGroup)))
                return StaticRefCast<Script>(std::move(copy));
            m_allScriptsRenamed = false;
        }
        Ref<Script> script = GetFactory().GetResource<Script>(nameIn(m_group));
        m_model.m_hasEarlierScriptNames |= script && IsGrouped();
        return script;
    }

    AIModel& m_model;
    File& m_file;
    uint8_t m_version;
    Group m_group;
    bool m_allScriptsRenamed = true;
};

bool AIModel::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    RemoveAllFunctions();
    RemoveAllStates();
    RemoveAllHandlers();
    m_hasEarlierScriptNames = false;
    Reader reader(*this, file, version);
    reader.Read();
    OnTablesChanged();
    if (!FinishLoad(file))
        return false;

    if (reader.ShouldUpgrade()) {
        SetModified(true);
        // The model loaded; an upgrade that cannot be written is tried again at the next load.
        (void)Save();
    }
    return true;
}

bool AIModel::Reload()
{
    const Ref<AIModel> keepAlive(this); // a stack may hold the last reference
    AIStack::UnregisterFromAllStacks(*this);
    RemoveAllVariables();
    RemoveAllFunctions();
    RemoveAllStates();
    RemoveAllHandlers();
    return Load();
}

bool AIModel::Save()
{
    if (m_hasEarlierScriptNames) {
        Log::WarningF(LogCategory::LoadSave, "Could not save AIModel '%s' : its scripts have their earlier names",
                      GetName().CStr());
        return false;
    }

    UpdateScriptFlags();
    File file;
    if (!OpenForSave(file, kVersion))
        return false;

    bool complete = true;
    file << m_storedWord;
    WriteRecords(file, m_variables,
                 [&](const AIVariableTemplate& variable) { complete &= WriteVariable(file, variable); });
    WriteRecords(file, m_functions, [](const AIFunction&) {});
    WriteRecords(file, m_states, [&](const AIState& state) { file << state.flags; });
    file << m_initialState;
    WriteRecords(file, m_handlers, [&](const AIHandler& handler) { file << handler.flags; });

    if (!complete)
        file.Discard();
    return complete && FinishSave(file);
}

bool AIModel::CopyFiles(const String& newName)
{
    ResourceFactory& factory = GetFactory();
    if (!CheckFileAvailable(factory.BuildSavePath(kType, GetName()), factory.BuildSavePath(kType, newName)))
        return false;

    ResourceSearch scripts{.type = Script::kType};
    GetReferencedResources(scripts);
    for (const ResourceRef& script : scripts.found) {
        const std::string_view member = script.name.View().substr(GetName().GetCharCount());
        factory.CopyResource(Script::kType, script.name, newName + member);
    }

    // Loading binds the copied scripts, whose text still names the old model.
    const Ref<AIModel> copy = factory.GetResource<AIModel>(newName);
    if (!copy)
        return false;
    ResourceSearch copiedScripts{.type = Script::kType};
    copy->GetReferencedResources(copiedScripts);
    bool saved = true;
    for (const ResourceRef& reference : copiedScripts.found) {
        const Ref<Script> script = factory.GetResource<Script>(reference.name);
        if (script && script->SetModelName(copy->GetShortName()))
            saved &= script->Save();
    }
    return saved;
}

} // namespace Corvane::EngineCore
