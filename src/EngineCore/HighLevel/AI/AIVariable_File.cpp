#include "EngineCore/HighLevel/AI/AIVariable.h"

#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

namespace {

// Each table element is a section, so the file's depth bounds the recursion.
constexpr uint32_t kMaxSectionDepth = 256;

bool SaveTable(File& file, std::span<const AIVariable> items)
{
    file << static_cast<uint32_t>(items.size());
    return std::ranges::all_of(items, [&file](const AIVariable& item) {
        const FileSection section(file);
        return section && file.GetSectionDepth() <= kMaxSectionDepth && item.Save(file);
    });
}

bool LoadElement(File& file, AITable& table)
{
    const FileSection section(file);
    if (!section || file.GetSectionDepth() > kMaxSectionDepth || table.AddEmpty() == kNoIndex)
        return false;
    // Elements that overlap could make a small file describe a huge table.
    const uint64_t end = uint64_t(file.GetPosition()) + file.GetCurrentSectionSize();
    return table.GetLast().Load(file) && file.GetPosition() <= end;
}

bool LoadTable(File& file, AITable& table)
{
    const uint32_t count = file.ReadCount(sizeof(uint32_t));
    table.Reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        if (!LoadElement(file, table))
            return false;
    }
    return true;
}

} // namespace

bool AIVariable::Save(File& file) const
{
    file << GetType();
    return SaveContent(file);
}

bool AIVariable::SaveContent(File& file) const
{
    switch (GetType()) {
    case Type::Number: file << GetNumberValue(); break;
    case Type::String: file << GetStringValue(); break;
    case Type::Boolean: file << GetBooleanValue(); break;
    case Type::Table: return GetTableValue() && SaveTable(file, *GetTableValue());
    case Type::XML: {
        String text;
        if (const XMLObject* document = GetXMLObjectValue())
            document->ToString(text);
        file << text;
        break;
    }
    default: break;
    }
    return true;
}

bool AIVariable::Load(File& file)
{
    SetType(Type::Nil);
    SetType(file.Read<Type>());
    return LoadContent(file);
}

bool AIVariable::LoadContent(File& file)
{
    switch (GetType()) {
    case Type::Number: SetNumberValue(file.Read<float>()); break;
    case Type::String: SetStringValue(file.Read<String>()); break;
    case Type::Boolean: SetBooleanValue(file.Read<bool>()); break;
    case Type::Table:
        if (!GetTableValue() || !LoadTable(file, *GetTableValue()))
            file.SetOverrun();
        break;
    case Type::XML:
        if (const auto text = file.Read<String>(); !text.IsEmpty() && GetXMLObjectValue())
            GetXMLObjectValue()->CreateFromString(text.CStr());
        break;
    default: break;
    }
    return !file.HasOverrun();
}

} // namespace Corvane::EngineCore
