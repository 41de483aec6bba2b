#include "EngineCore/HighLevel/HUD/HUDRootList.h"

#include <algorithm>

namespace Corvane::EngineCore {

uint32_t HUDRootList::Add(HUDElement* component)
{
    Compact();
    if (m_keys.Add(0) == kNoIndex)
        return kNoIndex;
    const uint32_t index = m_items.Add(component);
    if (index == kNoIndex)
        m_keys.RemoveLast();
    return index;
}

bool HUDRootList::InsertByKey(HUDElement* component, uint64_t key)
{
    const auto place = uint32_t(std::ranges::upper_bound(m_keys, key) - m_keys.begin());
    if (!m_keys.InsertAt(place, key))
        return false;
    if (!m_items.InsertAt(place, component)) {
        m_keys.RemoveAt(place);
        return false;
    }
    return true;
}

uint32_t HUDRootList::FindByKey(const HUDElement* component, uint64_t key) const
{
    const auto place = uint32_t(std::ranges::lower_bound(m_keys, key) - m_keys.begin());
    return place < m_items.GetCount() && m_items[place] == component ? place : kNoIndex;
}

void HUDRootList::RemoveAt(uint32_t index)
{
    if (index >= m_items.GetCount() || !m_items[index])
        return;
    if (index + 1 == m_items.GetCount()) {
        m_items.RemoveLast();
        m_keys.RemoveLast();
        return;
    }
    m_items[index] = nullptr;
    if (++m_holes * 2 > m_items.GetCount())
        Compact();
}

bool HUDRootList::RemoveFromBack(const HUDElement* component)
{
    Compact();
    for (uint32_t i = m_items.GetCount(); i-- > 0;) {
        if (m_items[i] == component) {
            m_items.RemoveAt(i);
            m_keys.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void HUDRootList::Compact() const
{
    if (m_holes == 0)
        return;
    m_holes = 0;
    uint32_t kept = 0;
    for (uint32_t i = 0; i < m_items.GetCount(); ++i) {
        if (m_items[i]) {
            m_items[kept] = m_items[i];
            m_keys[kept++] = m_keys[i];
        }
    }
    m_items.Resize(kept);
    m_keys.Resize(kept);
}

} // namespace Corvane::EngineCore
