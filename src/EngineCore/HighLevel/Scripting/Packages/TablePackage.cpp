// The `table` package: the ordered lists that AI variables hold.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Scripting/Binding/ScriptVariables.h"

namespace Corvane::EngineCore {

namespace {

ElementResult GetAt(AITable& table, uint32_t index)
{
    return {index < table.GetCount() ? &table[index] : nullptr};
}

ElementResult GetFirst(AITable& table)
{
    return GetAt(table, 0);
}

// Gives no result at all for an element that scripts cannot see.
void GetLast(ScriptCall& call, AITable* table)
{
    using enum AIVariable::Type;
    if (!table || table->IsEmpty())
        return call.PushNil();
    const AIVariable::Type type = table->GetLast().GetType();
    if (type == Number || type == String || type == Boolean || type == Object)
        PushResult(call, ElementResult{&table->GetLast()});
}

void GetRangeAt(ScriptCall& call, AITable& table, uint32_t first, uint32_t count)
{
    count = call.ReserveResults(std::min(count, table.GetCount() - std::min(first, table.GetCount())));
    for (uint32_t i = 0; i < count; ++i)
        PushResult(call, ElementResult{&table[first + i]});
}

void SetAt(AITable& table, uint32_t index, ScriptValue value)
{
    if (index < table.GetCount() && value.call->HasRoomFor(GetBytesToReplace(table[index], value)))
        AssignElement(table[index], value);
}

void SetRangeAt(AITable& table, uint32_t first, ScriptValues values)
{
    const uint32_t count =
        uint32_t(std::min<uint64_t>(values.GetCount(), table.GetCount() - std::min(first, table.GetCount())));
    size_t bytes = 0;
    for (uint32_t i = 0; i < count; ++i)
        bytes += GetBytesToReplace(table[first + i], values[i]);
    if (count == 0 || !values.call->HasRoomFor(bytes))
        return;
    for (uint32_t i = 0; i < count; ++i)
        AssignElement(table[first + i], values[i]);
}

// A script's table doubles, where the engine's arrays add a quarter past a few thousand items, so that a script adding
// without end moves its elements fewer times; but it takes no more than half of the room that the scripts' bound
// leaves beside the new value, so that other values still have some, and at least a thousand elements where those
// fit, so that the last steps before the bound do not each move the whole table for a few elements.
bool MakeRoomForOneMore(AITable& table, size_t valueBytes)
{
    constexpr size_t kLeastGrowth = 1024;
    if (table.GetCount() < table.GetCapacity())
        return true;
    const size_t room = ScriptMemory::GetRoomForValues();
    const size_t slots = (room - std::min(room, valueBytes)) / kElementBytes;
    const size_t doubling = std::max<size_t>(table.GetCount(), 4);
    const size_t growth = std::min(doubling, std::max(slots / 2, std::min(slots, kLeastGrowth)));
    return table.Reserve(std::max<size_t>(growth, 1));
}

// An element whose slot the table holds already takes only its value's room.
void InsertAt(AITable& table, uint32_t index, ScriptValue value)
{
    const size_t valueBytes = GetBytesToStore(value);
    const size_t slotBytes = table.GetCount() < table.GetCapacity() ? 0 : kElementBytes;
    if (index > table.GetCount() || !value.call->HasRoomFor(slotBytes + valueBytes))
        return;
    if (!MakeRoomForOneMore(table, valueBytes))
        return value.call->RefuseForMemory();
    if (table.InsertEmptyAt(index))
        AssignElement(table[index], value);
}

bool Reserve(ScriptCall& call, AITable& table, uint32_t count)
{
    const uint64_t missing = count - std::min<uint64_t>(count, table.GetCapacity() - table.GetCount());
    return call.HasRoomFor(size_t(missing * kElementBytes)) && table.Reserve(count);
}

// clang-format off
void Add(AITable& table, ScriptValue value) { InsertAt(table, table.GetCount(), value); }
void Empty(AITable& table) { table.RemoveAll(); }
void RemoveAt(AITable& table, uint32_t index) { table.RemoveAt(index); }
void RemoveFirst(AITable& table) { table.RemoveAt(0); }
void RemoveLast(AITable& table) { table.RemoveLast(); }
void Reverse(AITable& table) { std::ranges::reverse(table); }
// clang-format on

bool Equals(const AIVariable& element, ScriptValue value)
{
    using Type = AIVariable::Type;
    const Type type = element.GetType();
    switch (value.GetType()) {
    case ScriptCall::Type::Boolean: return type == Type::Boolean && element.GetBooleanValue() == value.GetBoolean();
    case ScriptCall::Type::Number: return type == Type::Number && element.GetNumberValue() == value.GetNumber();
    case ScriptCall::Type::String: return type == Type::String && element.GetStringValue() == value.GetText();
    case ScriptCall::Type::Unsupported: return false;
    default: return type == Type::Object && element.GetObjectValue() == value.Resolve<Object>(HandleKind::Object);
    }
}

bool Contains(AITable& table, ScriptValue value)
{
    return std::ranges::any_of(table, [&](const AIVariable& element) { return Equals(element, value); });
}

// Every draw ranges over the whole table. That is biased, but seeded games replay it.
void Shuffle(AITable& table)
{
    const uint32_t count = table.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        table.Swap(i, std::min(Saturate<uint32_t>(Math::Rand01() * (float(count) - Math::kEpsilon)), count - 1));
}

void Swap(AITable& table, uint32_t first, uint32_t second)
{
    if (std::max(first, second) < table.GetCount())
        table.Swap(first, second);
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&AITable::IsEmpty, true>("isEmpty", "bYes", "hTable"),
    Row<&AITable::GetCount>("getSize", "nSize", "hTable"),
    Row<&GetAt>("getAt", "vElement", "hTable, nIndex"),
    Row<&GetLast>("getLast", "vElement", "hTable"),
    Row<&GetFirst>("getFirst", "vElement", "hTable"),
    Row<&SetAt>("setAt", "", "hTable, nIndex, vValue"),
    Row<&Empty>("empty", "", "hTable"),
    Row<&Add>("add", "", "hTable, vValue"),
    Row<&RemoveAt>("removeAt", "", "hTable, nIndex"),
    Row<&RemoveLast>("removeLast", "", "hTable"),
    Row<&RemoveFirst>("removeFirst", "", "hTable"),
    Row<&InsertAt>("insertAt", "", "hTable, nIndex, vValue"),
    Row<&Contains>("contains", "bYes", "hTable, vValue"),
    Row<&Shuffle>("shuffle", "", "hTable"),
    Row<&Reverse>("reverse", "", "hTable"),
    Row<&Swap>("swap", "", "hTable, nIndex0, nIndex1"),
    Row<&Reserve>("reserve", "bOK", "hTable, nCount"),
    Row<&GetRangeAt>("getRangeAt", "...", "hTable, nIndex, nCount"),
    Row<&SetRangeAt>("setRangeAt", "", "hTable, nIndex, ..."),
};

} // namespace

constexpr ScriptAPIPackage kTablePackage("table", kFunctions);

} // namespace Corvane::EngineCore
