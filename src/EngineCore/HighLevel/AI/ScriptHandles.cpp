#include "EngineCore/HighLevel/AI/ScriptHandles.h"

#include <bit>

namespace Corvane::EngineCore {

namespace {

uint32_t Hash(const void* key, uint32_t slotCount)
{
    const uint64_t mixed = (uint64_t(reinterpret_cast<uintptr_t>(key)) >> 3) * 0x9E3779B97F4A7C15ull;
    return uint32_t(mixed >> 32) & (slotCount - 1);
}

} // namespace

ScriptHandle ScriptHandles::Create(HandleKind kind, void* target)
{
    const uint32_t index = m_entries.Add({kind, false, kNoIndex, target});
    if (index == kNoIndex)
        return kInvalid;
    if (target && !AddToIndex(index)) {
        m_entries.RemoveLast();
        return kInvalid;
    }
    ++m_countsByKind[uint8_t(kind)];
    return index + 1;
}

void ScriptHandles::Invalidate(const void* target)
{
    const uint32_t slot = target ? FindSlot(target) : kNoIndex;
    if (slot == kNoIndex || m_slots[slot].generation != m_generation)
        return;
    for (uint32_t entry = m_slots[slot].entry; entry != kNoIndex; entry = m_entries[entry].previous)
        m_entries[entry].freed = true;
}

void ScriptHandles::Clear()
{
    m_entries.RemoveAll();
    m_countsByKind.fill(0);
    // A slot of an older generation is free, so that the index empties without a visit to each slot.
    if (++m_generation == 0) {
        for (Slot& slot : m_slots)
            slot = {};
        m_generation = 1;
    }
}

// The slot that holds the key, or the free one where it would go; kNoIndex without slots.
uint32_t ScriptHandles::FindSlot(const void* key) const
{
    const uint32_t count = m_slots.GetCount();
    if (count == 0)
        return kNoIndex;
    for (uint32_t slot = Hash(key, count);; slot = (slot + 1) & (count - 1)) {
        const Slot& candidate = m_slots[slot];
        if (candidate.generation != m_generation || m_entries[candidate.entry].target == key)
            return slot;
    }
}

bool ScriptHandles::AddToIndex(uint32_t entry)
{
    // Every entry may have a key of its own.
    if (size_t(m_entries.GetCount()) * 2 > m_slots.GetCount() && !GrowIndex())
        return false;
    Slot& slot = m_slots[FindSlot(m_entries[entry].target)];
    m_entries[entry].previous = slot.generation == m_generation ? slot.entry : kNoIndex;
    slot = {m_generation, entry};
    return true;
}

// The entries' links stay as they are: each key's slot is given its newest entry again.
bool ScriptHandles::GrowIndex()
{
    const uint32_t count = std::max(kFirstSlotCount, m_slots.GetCount() * 2);
    if (count > (1u << 31))
        return false;
    Array<Slot, MemoryTag::AI> slots;
    if (!slots.Reserve(count) || slots.AddEmpty(count) == kNoIndex)
        return false;
    m_slots = std::move(slots);
    m_generation = 1;
    for (uint32_t entry = 0; entry + 1 < m_entries.GetCount(); ++entry) {
        if (m_entries[entry].target)
            m_slots[FindSlot(m_entries[entry].target)] = {m_generation, entry};
    }
    return true;
}

} // namespace Corvane::EngineCore
