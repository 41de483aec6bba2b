#include "EngineCore/LowLevel/Core/EditionData.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

using Type = EditionData::Entry::Type;

constexpr uint8_t kVersion = 1;
constexpr uint32_t kMinStoredEntrySize = sizeof(uint32_t); // the size of its section

// The type codes have a gap between the scalars and the arrays; the alternatives of the variant have none.
constexpr Type TypeOfAlternative(size_t index)
{
    constexpr size_t kFirstArray = size_t(Type::Float) + 1;
    return Type(index < kFirstArray ? index : index - kFirstArray + size_t(Type::StringArray));
}

template <class Variant, size_t... Index>
void EmplaceType(Variant& value, Type type, std::index_sequence<Index...>)
{
    value = {};
    ((TypeOfAlternative(Index) == type ? void(value.template emplace<Index>()) : void()), ...);
}

template <class Variant>
void TransferValue(Variant& variant, File& file)
{
    std::visit(
        [&](auto& value) {
            if constexpr (!std::is_empty_v<std::remove_reference_t<decltype(value)>>)
                file.Transfer(value);
        },
        variant);
}

} // namespace

Type EditionData::Entry::GetType() const
{
    return TypeOfAlternative(m_value.index());
}

void EditionData::Entry::SetType(Type type)
{
    if (type != GetType())
        EmplaceType(m_value, type, std::make_index_sequence<std::variant_size_v<decltype(m_value)>>());
}

void EditionData::Entry::Read(File& file)
{
    SetType(file.Read<Type>());
    TransferValue(m_value, file);
}

void EditionData::Entry::Write(File& file) const
{
    file << GetType();
    TransferValue(m_value, file);
}

EditionData::EditionData() : m_format(FileContext::Get().resourceFormat) {}

bool EditionData::AddEntry(std::string_view name)
{
    if (!m_entries.AddEmpty(name))
        return false;
    m_modified = true;
    return true;
}

void EditionData::RemoveAll()
{
    m_modified |= !IsEmpty();
    m_entries.RemoveAll(true);
}

bool EditionData::Load(std::string_view path)
{
    RemoveAll();
    if (path.empty()) {
        Log::Warning(LogCategory::LoadSave, "Trying to load a edition file with an empty name");
        return false;
    }
    File file;
    ResourceFileHeader header;
    if (!file.OpenForLoad(path) || !header.Read(file))
        return false;

    m_format = header.format;
    if (!ReadEntries(file)) {
        Log::WarningF(LogCategory::LoadSave, "Edition file '%s' is damaged", String(path).CStr());
        RemoveAll();
        return false;
    }
    m_modified = false;
    return true;
}

bool EditionData::ReadEntries(File& file)
{
    for (uint32_t left = file.ReadCount(kMinStoredEntrySize); left > 0 && !file.HasOverrun(); --left) {
        const FileSection section(file);
        if (!section)
            return false;
        const auto name = file.Read<String>();
        // Of two entries with one name, the first stays.
        if (m_entries.AddEmpty(name))
            GetEntry(name)->Read(file);
    }
    return !file.HasOverrun();
}

bool EditionData::Save(std::string_view path)
{
    if (path.empty()) {
        Log::Warning(LogCategory::LoadSave, "Trying to save an edition file with no file name");
        return false;
    }
    File file;
    if (!file.OpenForSave(path))
        return false;
    ResourceFileHeader{m_format, kVersion}.Write(file);
    file << m_entries.GetCount();
    for (uint32_t i = 0; i < m_entries.GetCount(); ++i) {
        const FileSection section(file);
        file << m_entries.GetKeyAt(i);
        m_entries.GetAt(i).Write(file);
    }
    if (!file.Close())
        return false;
    m_modified = false;
    return true;
}

} // namespace Corvane::EngineCore
