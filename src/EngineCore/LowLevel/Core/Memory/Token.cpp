#include "EngineCore/LowLevel/Core/Memory/Token.h"

#include <utility>
#include <vector>

namespace Corvane::EngineCore {

namespace {

// A value is a generation, from 1 on, above the index of a slot. No value is ever given out twice.
constexpr uint32_t kSlotLimit = 1 << 20;

struct Slot {
    uint32_t value;
    TokenKind kind;
    void* owner; // null while the slot is free
};

// Not counted by Memory and never destroyed: the generations must outlast every kernel and every owner.
struct Table {
    std::vector<Slot> slots;
    std::vector<uint32_t> freeSlots;
};

Table& GetTable()
{
    static Table& table = *new Table;
    return table;
}

} // namespace

uint32_t Token::Issue(TokenKind kind, void* owner)
{
    if (m_value != kNone)
        return m_value;
    auto& [slots, freeSlots] = GetTable();
    if (freeSlots.empty()) {
        if (slots.size() == kSlotLimit)
            return kNone;
        freeSlots.push_back(uint32_t(slots.size()));
        slots.push_back({freeSlots.back(), kind, nullptr});
    }

    Slot& slot = slots[freeSlots.back()];
    freeSlots.pop_back();
    slot = {slot.value + kSlotLimit, kind, owner};
    return m_value = slot.value;
}

void Token::Revoke()
{
    if (m_value == kNone)
        return;
    const uint32_t value = std::exchange(m_value, kNone);
    auto& [slots, freeSlots] = GetTable();
    slots[value % kSlotLimit].owner = nullptr;
    if (const bool hasGenerationsLeft = value + kSlotLimit > value; hasGenerationsLeft)
        freeSlots.push_back(value % kSlotLimit);
}

void* Token::Resolve(uint32_t value, TokenKind kind)
{
    const std::vector<Slot>& slots = GetTable().slots;
    const uint32_t index = value % kSlotLimit;
    return index < slots.size() && slots[index].value == value && slots[index].kind == kind ? slots[index].owner
                                                                                            : nullptr;
}

} // namespace Corvane::EngineCore
