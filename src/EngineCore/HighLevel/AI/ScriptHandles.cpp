#include "EngineCore/HighLevel/AI/ScriptHandles.h"

#include <utility>

namespace Corvane::EngineCore {

namespace {

uint32_t Hash(const void* key, uint32_t slotCount)
{
    const uint64_t mixed = (uint64_t(reinterpret_cast<uintptr_t>(key)) >> 3) * 0x9E3779B97F4A7C15ull;
    return uint32_t(mixed >> 32) & (slotCount - 1);
}

} // namespace

void ScriptHandles::Invalidate(const void* target)
{
    if (!target)
        return;
    // Without room for the table, every handle is looked at, as for a few of them.
    if (m_entries.GetCount() <= kScannedCount || !UpdateIndex()) {
        for (Entry& entry : m_entries) {
            if (entry.target == target)
                entry.target = nullptr;
        }
        return;
    }
    Slot& slot = m_slots[FindSlot(target)];
    if (slot.generation != m_generation)
        return;
    for (uint32_t entry = slot.entry; entry != kNoIndex; entry = m_entries[entry].previous)
        m_entries[entry].target = nullptr;
    // The address may be handed out again in this call: its next freeing walks only the handles made after this one.
    slot.entry = kNoIndex;
}

bool ScriptHandles::HasAny(HandleKind kind) const
{
    for (; m_kindsSeen < m_entries.GetCount(); ++m_kindsSeen)
        m_kinds |= 1u << uint8_t(m_entries[m_kindsSeen].kind);
    return (m_kinds >> uint8_t(kind)) & 1;
}

void ScriptHandles::Forget()
{
    m_kinds = 0;
    m_kindsSeen = 0;
    if (std::exchange(m_indexedCount, 0) == 0)
        return;
    // A slot of an older generation is free, so that the table empties without a visit to each slot.
    if (++m_generation == 0) {
        for (Slot& slot : m_slots)
            slot = {};
        m_generation = 1;
    }
}

// The slot that holds the key, or the free one where it would go. Needs slots.
uint32_t ScriptHandles::FindSlot(const void* key) const
{
    const uint32_t count = m_slots.GetCount();
    for (uint32_t slot = Hash(key, count);; slot = (slot + 1) & (count - 1)) {
        const Slot& candidate = m_slots[slot];
        if (candidate.generation != m_generation || candidate.key == key)
            return slot;
    }
}

// Adds the entries made since the last freeing; false when the table cannot grow to hold them.
bool ScriptHandles::UpdateIndex()
{
    const uint32_t count = m_entries.GetCount();
    // Every entry may have a key of its own.
    if (size_t(count) * 2 > m_slots.GetCount() && !GrowIndex(count))
        return false;
    for (; m_indexedCount < count; ++m_indexedCount)
        AddToIndex(m_indexedCount);
    return true;
}

// The entries' links stay as they are: each key's newest entry moves to the new slots.
bool ScriptHandles::GrowIndex(uint32_t entryCount)
{
    uint32_t count = std::max(kFirstSlotCount, m_slots.GetCount());
    while (size_t(entryCount) * 2 > count) {
        if (count >= (1u << 31))
            return false;
        count *= 2;
    }
    Array<Slot, MemoryTag::AI> slots;
    if (!slots.Reserve(count) || slots.AddEmpty(count) == kNoIndex)
        return false;
    std::swap(m_slots, slots);
    const uint32_t generation = std::exchange(m_generation, 1);
    for (const Slot& slot : slots) {
        if (slot.generation == generation && slot.entry != kNoIndex)
            m_slots[FindSlot(slot.key)] = {m_generation, slot.entry, slot.key};
    }
    return true;
}

void ScriptHandles::AddToIndex(uint32_t entry)
{
    const void* const target = m_entries[entry].target;
    if (!target)
        return;
    Slot& slot = m_slots[FindSlot(target)];
    m_entries[entry].previous = slot.generation == m_generation ? slot.entry : kNoIndex;
    slot = {m_generation, entry, target};
}

} // namespace Corvane::EngineCore
