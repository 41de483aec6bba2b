#include "EngineCore/HighLevel/Rendering/RenderList.h"

#include <algorithm>

namespace Corvane::EngineCore {

// The places of the last order wait, so that each entry can go straight to its own. After a sort they are all there.
void RenderList::Begin()
{
    m_shownCount = 0;
    m_gathered = 0;
    if (m_entries.GetCount() == m_lastPlaces.GetCount())
        return;
    m_entries.RemoveAll();
    if (m_entries.AddEmpty(m_lastPlaces.GetCount()) == kNoIndex)
        m_lastPlaces.RemoveAll();
}

// Keys are unique, so an order that the keys confirm is the one that sorting gives.
void RenderList::Sort()
{
    // Fewer entries than last time leave the places of the missing numbers with last time's, which go.
    if (m_gathered < m_lastPlaces.GetCount()) {
        for (uint32_t number = m_gathered; number < m_lastPlaces.GetCount(); ++number)
            m_entries[m_lastPlaces[number]].object = nullptr;
        m_entries.RemoveIf([](const RenderInfo& entry) { return !entry.object; });
    }
    m_shownCount = m_entries.GetCount();

    bool ordered = m_gathered == m_lastPlaces.GetCount();
    for (uint32_t i = 1; ordered && i < m_entries.GetCount(); ++i)
        ordered = m_entries[i - 1].key < m_entries[i].key;
    if (!ordered)
        SortAnew();
}

// Sorting the keys alone moves a fraction of the bytes. Each entry then goes where its key went, one cycle of the
// permutation at a time.
void RenderList::SortAnew()
{
    const uint32_t count = m_entries.GetCount();
    m_keys.RemoveAll();
    m_sources.RemoveAll();
    m_lastPlaces.RemoveAll();
    if (count != m_gathered || !m_keys.Reserve(count) || !m_sources.Reserve(count) || !m_lastPlaces.Reserve(count)) {
        std::sort(m_entries.begin(), m_entries.end(),
                  [](const RenderInfo& a, const RenderInfo& b) { return a.key < b.key; });
        return;
    }

    // Until the keys are sorted, the places hold where each numbered entry is now.
    m_lastPlaces.AddEmpty(count);
    for (uint32_t at = 0; at < count; ++at) {
        m_keys.Add(m_entries[at].key);
        m_lastPlaces[m_entries[at].key.GetIndex()] = at;
    }
    std::sort(m_keys.begin(), m_keys.end());
    for (uint32_t at = 0; at < count; ++at) {
        const uint32_t number = m_keys[at].GetIndex();
        m_sources.Add(m_lastPlaces[number]);
        m_lastPlaces[number] = at;
    }

    for (uint32_t start = 0; start < count; ++start) {
        if (m_sources[start] == start)
            continue;
        const RenderInfo held = m_entries[start];
        uint32_t at = start;
        for (uint32_t from = m_sources[at]; from != start; from = m_sources[at]) {
            m_entries[at] = m_entries[from];
            m_sources[at] = at;
            at = from;
        }
        m_entries[at] = held;
        m_sources[at] = at;
    }
}

} // namespace Corvane::EngineCore
