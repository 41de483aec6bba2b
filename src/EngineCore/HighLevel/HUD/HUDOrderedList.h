// The components of one list of a HUD tree, its roots or a container's children, in drawing order: by z-order, and
// among equals by the key that the tree gave each when it came or moved. A component that comes waits beside the list
// until the list is next read, and then all that wait are sorted and merged in one pass; one that leaves leaves a hole,
// and the holes go in one pass, when they are as many as the others or when the list is read. Each component knows its
// list and its place in it, so that nothing is searched for, and many changes between two reads cost what they are.
// A list belongs to its tree or its container; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <span>

namespace Corvane::EngineCore {

class HUDElement;

class HUDOrderedList {
public:
    HUDOrderedList() = default;
    HUDOrderedList(const HUDOrderedList&) = delete;
    HUDOrderedList& operator=(const HUDOrderedList&) = delete;

    // In drawing order. The span holds until the list next changes.
    std::span<HUDElement* const> Get() const;
    bool IsEmpty() const { return m_items.GetCount() == m_holes && m_waiting.IsEmpty(); }
    bool Holds(const HUDElement& component) const;
    // The last in drawing order, or null.
    HUDElement* GetLast() const;

    // A component of no list. In a list in order it goes by its z-order and key; false when there is no room for it.
    bool Insert(HUDElement& component);
    // At the end whatever its z-order, which leaves the list out of order until it is sorted.
    bool Append(HUDElement& component);
    // Does nothing for a component of another list.
    void Remove(HUDElement& component);

    bool IsInOrder() const { return m_inOrder; }
    // Stable by z-order, each component keeping its place among its equals; then each gets the next key after
    // `lastKey`, in the new order. The last key given.
    int64_t Sort(int64_t lastKey);

private:
    static uint64_t GetKey(const HUDElement& component);
    // The component holds that place among the items or among those that wait; false for kNoIndex, the place of
    // what found no room.
    bool Hold(HUDElement& component, uint32_t place, bool waiting);
    void Settle() const;
    void CloseHoles() const;

    // Sorted by a key of their own, which their component keeps while it waits.
    struct Waiting {
        uint64_t key;
        HUDElement* component;
    };

    // Items are in order, but for holes (null); those that wait are in no order. There is always room behind the items
    // for all that wait, so that a read never needs memory.
    mutable Array<HUDElement*> m_items;
    mutable Array<Waiting> m_waiting;
    mutable uint32_t m_holes = 0;
    bool m_inOrder = true;
};

} // namespace Corvane::EngineCore
