// The sectors that can be seen from one sector. Only files bring such sets; without one, everything is visible.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

namespace Corvane::EngineCore {

class SceneSectorPVS {
public:
    static constexpr uint32_t kMinSectorCount = 8;

    static constexpr uint32_t GetByteCount(uint32_t sectorCount) { return uint32_t((uint64_t{sectorCount} + 7) / 8); }

    // With nothing visible. False, and no set, for a tree below the minimum size.
    bool Allocate(uint32_t sectorCount)
    {
        m_bytes.RemoveAll(true);
        return sectorCount >= kMinSectorCount && m_bytes.Resize(GetByteCount(sectorCount));
    }

    // One bit for each sector, least significant first.
    std::span<uint8_t> GetBytes() { return m_bytes; }
    std::span<const uint8_t> GetBytes() const { return m_bytes; }

    bool IsSectorVisible(uint32_t sector) const
    {
        return sector / 8 >= m_bytes.GetCount() || (m_bytes[sector / 8] >> sector % 8 & 1) != 0;
    }

private:
    Array<uint8_t> m_bytes;
};

} // namespace Corvane::EngineCore
