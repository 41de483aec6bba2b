#include "EngineCore/HighLevel/Scene/ObjectTable.h"

namespace Corvane::EngineCore {

uint32_t ObjectTable::FirstNotBelow(uint32_t id) const
{
    // New objects mostly have the highest identifier yet.
    if (m_entries.IsEmpty() || m_entries.GetLast().id < id)
        return m_entries.GetCount();
    return uint32_t(std::ranges::lower_bound(m_entries, id, {}, &Entry::id) - m_entries.begin());
}

uint32_t ObjectTable::FirstAbove(uint32_t id) const
{
    return uint32_t(std::ranges::upper_bound(m_entries, id, {}, &Entry::id) - m_entries.begin());
}

Object* ObjectTable::GetAt(uint32_t index) const
{
    CloseHoles();
    return index < m_entries.GetCount() ? m_entries[index].object : nullptr;
}

Object* ObjectTable::Find(uint32_t id) const
{
    const uint32_t index = FirstNotBelow(id);
    return HasEntryAt(index, id) ? m_entries[index].object : nullptr;
}

void ObjectTable::GetIDs(Array<uint32_t>& ids) const
{
    CloseHoles();
    ids.RemoveAll();
    for (const Entry& entry : m_entries)
        ids.Add(entry.id);
}

bool ObjectTable::Add(uint32_t id, Object& object)
{
    const uint32_t index = FirstNotBelow(id);
    if (!HasEntryAt(index, id)) {
        // Doubles, where the array's own growth adds a quarter past a few thousand items.
        const uint32_t capacity = m_entries.GetCapacity();
        return (m_entries.GetCount() < capacity || m_entries.Grow(capacity)) &&
               m_entries.InsertAt(index, {id, &object});
    }
    if (m_entries[index].object)
        return false;
    m_entries[index].object = &object;
    --m_holeCount;
    return true;
}

void ObjectTable::Remove(uint32_t id)
{
    const uint32_t index = FirstNotBelow(id);
    if (!HasEntryAt(index, id) || !m_entries[index].object)
        return;
    m_entries[index].object = nullptr;
    ++m_holeCount;
    if (m_holeCount > GetCount())
        CloseHoles();
}

void ObjectTable::RemoveAll()
{
    m_entries.RemoveAll(true);
    m_holeCount = 0;
}

void ObjectTable::CloseHoles() const
{
    if (std::exchange(m_holeCount, 0) != 0)
        m_entries.RemoveIf([](const Entry& entry) { return !entry.object; });
}

} // namespace Corvane::EngineCore
