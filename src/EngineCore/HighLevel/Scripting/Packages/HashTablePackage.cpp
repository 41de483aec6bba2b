// The `hashtable` package. Indices go by the length of the key, then by its bytes.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Scripting/Binding/ScriptVariables.h"

namespace Corvane::EngineCore {

namespace {

// An absent key is not the empty one, and is in no table.
uint32_t Find(const AIHashTable& table, const char* key)
{
    return key ? table.SearchIndex(key) : kNoIndex;
}

ElementResult GetAt(AIHashTable& table, uint32_t index)
{
    return {index < table.GetCount() ? &table.GetAt(index) : nullptr};
}

std::string_view GetKeyAt(AIHashTable& table, uint32_t index)
{
    return index < table.GetCount() ? table.GetKeyAt(index).View() : "";
}

void Set(AIHashTable& table, const char* key, ScriptValue value)
{
    const uint32_t index = Find(table, key);
    if (index != kNoIndex && value.call->HasRoomFor(GetBytesToReplace(table.GetAt(index), value)))
        AssignElement(table.GetAt(index), value);
}

void Add(AIHashTable& table, const char* key, ScriptValue value)
{
    if (!key || table.Contains(key))
        return;
    const size_t bytes = std::strlen(key) + 1 + kEntryBytes + GetBytesToStore(value);
    if (value.call->HasRoomFor(bytes) && table.AddEmpty(key))
        Set(table, key, value);
}

// clang-format off
ElementResult Get(AIHashTable& table, const char* key) { return GetAt(table, Find(table, key)); }
int32_t GetIndex(AIHashTable& table, const char* key) { return int32_t(Find(table, key)); }
bool Contains(AIHashTable& table, const char* key) { return Find(table, key) != kNoIndex; }
void Remove(AIHashTable& table, const char* key) { table.RemoveAt(Find(table, key)); }
void Empty(AIHashTable& table) { table.RemoveAll(); }
// clang-format on

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&AIHashTable::IsEmpty, true>("isEmpty", "bYes", "hHashTable"),
    Row<&AIHashTable::GetCount>("getSize", "nSize", "hHashTable"),
    Row<&Get>("get", "vElement", "hHashTable, sKey"),
    Row<&GetAt>("getAt", "vElement", "hHashTable, nIndex"),
    Row<&GetIndex, -1>("getIndex", "nIndex", "hHashTable, sKey"),
    Row<&GetKeyAt>("getKeyAt", "sKey", "hHashTable, nIndex"),
    Row<&Set>("set", "", "hHashTable, sKey, vValue"),
    Row<&Empty>("empty", "", "hHashTable"),
    Row<&Add>("add", "", "hHashTable, sKey, vValue"),
    Row<&Remove>("remove", "", "hHashTable, sKey"),
    Row<&Contains>("contains", "bYes", "hHashTable, sKey"),
};

} // namespace

constexpr ScriptAPIPackage kHashTablePackage("hashtable", kFunctions);

} // namespace Corvane::EngineCore
