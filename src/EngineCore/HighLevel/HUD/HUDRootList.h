// The root components of a HUD tree in drawing order, each with the key that the tree sorts it by. A component that
// leaves leaves a hole in its place, and the holes go in one pass, when they are as many as the others or before
// anyone reads the list, so that many leaving one after the other cost what they are. Part of a HUD tree; main
// thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <span>

namespace Corvane::EngineCore {

class HUDElement;

class HUDRootList {
public:
    std::span<HUDElement* const> Get() const
    {
        Compact();
        return {m_items.begin(), m_items.end()};
    }
    bool IsEmpty() const { return m_items.GetCount() == m_holes; }
    HUDElement* GetLast() const { return Compact(), m_items.GetLast(); }
    // Linear searches, for lists that may be out of order. An index into `Get`, or kNoIndex.
    uint32_t Search(const HUDElement* component) const { return Compact(), m_items.Search(component); }
    bool Contains(const HUDElement* component) const { return component && m_items.Contains(component); }

    // At the end, with no key: the list is out of order until the tree sorts it.
    uint32_t Add(HUDElement* component);
    // In a list in order: after every key below or equal to this one.
    bool InsertByKey(HUDElement* component, uint64_t key);
    // In a list in order: the place of the component with that key, or kNoIndex.
    uint32_t FindByKey(const HUDElement* component, uint64_t key) const;
    void RemoveAt(uint32_t index);
    // For a list out of order: the last place that holds the component.
    bool RemoveFromBack(const HUDElement* component);
    template <class Predicate>
    void RemoveIf(Predicate predicate);

    // For the tree's sort, which gives every key anew.
    Array<HUDElement*>& GetItems() { return Compact(), m_items; }
    void SetKeyAt(uint32_t index, uint64_t key) { m_keys[index] = key; }

private:
    void Compact() const;

    // Parallel; a hole is a null item that keeps its key, so that the keys stay in order.
    mutable Array<HUDElement*> m_items;
    mutable Array<uint64_t> m_keys;
    mutable uint32_t m_holes = 0;
};

template <class Predicate>
void HUDRootList::RemoveIf(Predicate predicate)
{
    Compact();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        if (!predicate(m_items[i])) {
            m_items[kept] = m_items[i];
            m_keys[kept++] = m_keys[i];
        }
    }
    m_items.Resize(kept);
    m_keys.Resize(kept);
}

} // namespace Corvane::EngineCore
