#include "EngineCore/HighLevel/HUD/HUDOrderedList.h"

#include "EngineCore/HighLevel/HUD/HUDElement.h"

#include <algorithm>

namespace Corvane::EngineCore {

// The z-order above a key that runs both ways from the middle of the lower bits. No two components of a list share one.
uint64_t HUDOrderedList::GetKey(const HUDElement& component)
{
    constexpr int kKeyBits = 56;
    constexpr uint64_t kKeyMask = (uint64_t(1) << kKeyBits) - 1;
    const uint64_t key = uint64_t(component.m_sortKey) + (uint64_t(1) << (kKeyBits - 1));
    return uint64_t(component.m_zOrder) << kKeyBits | (key & kKeyMask);
}

std::span<HUDElement* const> HUDOrderedList::Get() const
{
    if (m_holes != 0 || !m_waiting.IsEmpty())
        Settle();
    return {m_items.begin(), m_items.end()};
}

bool HUDOrderedList::Holds(const HUDElement& component) const
{
    return component.m_list == this;
}

// The last item is never a hole. Some wait still only when there was no memory to merge them.
HUDElement* HUDOrderedList::GetLast() const
{
    if (!m_waiting.IsEmpty())
        Settle();
    HUDElement* last = m_items.IsEmpty() ? nullptr : m_items.GetLast();
    for (const Waiting& waiting : m_waiting) {
        if (!last || GetKey(*last) < waiting.key)
            last = waiting.component;
    }
    return last;
}

bool HUDOrderedList::Insert(HUDElement& component)
{
    assert(m_inOrder && !component.m_list);
    // One that comes after all, as a new component of the highest z-order does, needs no merge.
    const uint64_t key = GetKey(component);
    if (m_waiting.IsEmpty() && (m_items.IsEmpty() || GetKey(*m_items.GetLast()) < key)) {
        return Hold(component, m_items.Add(&component), false);
    }
    while (m_items.GetCapacity() - m_items.GetCount() <= m_waiting.GetCount()) {
        if (!m_items.Grow())
            return false;
    }
    return Hold(component, m_waiting.Add({key, &component}), true);
}

bool HUDOrderedList::Append(HUDElement& component)
{
    assert(!component.m_list);
    if (!m_waiting.IsEmpty())
        Settle();
    if (!Hold(component, m_items.Add(&component), false))
        return false;
    m_inOrder = false;
    return true;
}

bool HUDOrderedList::Hold(HUDElement& component, uint32_t place, bool waiting)
{
    if (place == kNoIndex)
        return false;
    component.m_list = this;
    component.m_place = place;
    component.m_waiting = waiting;
    return true;
}

void HUDOrderedList::Remove(HUDElement& component)
{
    if (component.m_list != this)
        return;
    component.m_list = nullptr;
    const uint32_t place = component.m_place;
    if (std::exchange(component.m_waiting, false)) {
        m_waiting[place] = m_waiting.GetLast();
        m_waiting[place].component->m_place = place;
        m_waiting.RemoveLast();
        return;
    }
    m_items[place] = nullptr;
    ++m_holes;
    while (!m_items.IsEmpty() && !m_items.GetLast()) {
        m_items.RemoveLast();
        --m_holes;
    }
    if (uint64_t(m_holes) * 2 > m_items.GetCount())
        CloseHoles();
}

// Insertion by z-order alone, in place and without allocating. A list is mostly in order already, so that little moves,
// and a component that already stands after its predecessor is passed over without a search.
int64_t HUDOrderedList::Sort(int64_t lastKey)
{
    Settle();
    HUDElement** const first = m_items.begin();
    for (HUDElement** next = first; next != m_items.end(); ++next) {
        if (next == first || next[-1]->m_zOrder <= (*next)->m_zOrder)
            continue;
        HUDElement** place = std::upper_bound(
            first, next, *next, [](const HUDElement* a, const HUDElement* b) { return a->m_zOrder < b->m_zOrder; });
        std::rotate(place, next, next + 1);
    }
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        m_items[i]->m_place = i;
        m_items[i]->m_sortKey = ++lastKey;
    }
    m_inOrder = true;
    return lastKey;
}

// Those that wait are sorted and merged from the back, into the room kept behind the items; the items in front of the
// first that comes stay where they are.
void HUDOrderedList::Settle() const
{
    if (m_holes != 0)
        CloseHoles();
    if (m_waiting.IsEmpty())
        return;
    std::ranges::sort(m_waiting, {}, &Waiting::key);
    uint32_t unmoved = m_items.GetCount();
    if (m_items.AddEmpty(m_waiting.GetCount()) == kNoIndex)
        return;
    HUDElement** const items = m_items.begin();
    uint32_t to = m_items.GetCount();
    for (uint32_t i = m_waiting.GetCount(); i-- > 0;) {
        const auto [key, coming] = m_waiting[i];
        for (; unmoved > 0 && GetKey(*items[unmoved - 1]) > key; --unmoved) {
            items[--to] = items[unmoved - 1];
            items[to]->m_place = to;
        }
        items[--to] = coming;
        coming->m_place = to;
        coming->m_waiting = false;
    }
    m_waiting.RemoveAll();
}

// Those in front of the first hole keep their places.
void HUDOrderedList::CloseHoles() const
{
    uint32_t kept = 0;
    while (kept < m_items.GetCount() && m_items[kept])
        ++kept;
    for (uint32_t i = kept; i < m_items.GetCount(); ++i) {
        if (HUDElement* component = m_items[i]) {
            component->m_place = kept;
            m_items[kept++] = component;
        }
    }
    m_items.Resize(kept);
    m_holes = 0;
}

} // namespace Corvane::EngineCore
