// The entries of one render list, drawn by ascending key. Each entry goes straight to the place that the last sort
// gave the entry gathered as the same number, so that a list whose order holds from frame to frame is only checked
// and never moved. Owned by the visible set; main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/RenderInfo.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <span>

namespace Corvane::EngineCore {

class RenderList {
public:
    // Forgets the entries and keeps the storage and the last order, whose places still hold the last entries until
    // new ones overwrite them.
    void Begin();
    // The key's index is set to the number of the entry in the order of gathering.
    [[gnu::always_inline]] void Add(const RenderInfo& info)
    {
        const uint32_t number = m_gathered++;
        PrefetchPlaceOf(number + kPrefetchDistance);
        const uint32_t at = number < m_lastPlaces.GetCount() ? m_lastPlaces[number] : m_entries.AddEmpty();
        if (at == kNoIndex)
            return;
        m_entries[at] = info;
        m_entries[at].key.SetIndex(number);
    }
    void Sort();
    // Before the objects of the pass may go. The entries that stay behind are only ever overwritten.
    void Clear() { m_shownCount = 0; }

    std::span<const RenderInfo> GetEntries() const { return {m_entries.GetData(), m_shownCount}; }
    uint32_t GetCount() const { return m_shownCount; }

private:
    // The places follow the order of the last sort rather than that of gathering, so in a long list each entry's
    // lines would be fetched only when it is written.
    static constexpr uint32_t kPrefetchDistance = 8;

    [[gnu::always_inline]] void PrefetchPlaceOf(uint32_t number) const
    {
        if (number >= m_lastPlaces.GetCount())
            return;
        Memory::Prefetch(&m_entries[m_lastPlaces[number]], sizeof(RenderInfo));
    }
    void SortAnew();

    Array<RenderInfo> m_entries;
    uint32_t m_shownCount = 0; // all of the entries once sorted, none before
    uint32_t m_gathered = 0;
    // Where the last sort put the entry of each number.
    Array<uint32_t> m_lastPlaces;
    // Kept for their storage.
    Array<RenderInfo::SortKey> m_keys;
    Array<uint32_t> m_sources;
};

} // namespace Corvane::EngineCore
