// A fixed number of bits addressed by index, all clear at first. An index beyond the width is ignored.
#pragma once

#include <array>
#include <cstdint>

namespace Corvane::EngineCore {

template <uint32_t Width>
class BitField {
    static_assert(Width % 8 == 0);

public:
    constexpr bool Get(uint32_t index) const { return index < Width && (m_bytes[index / 8] & MaskOf(index)); }

    constexpr void Set(uint32_t index, bool value)
    {
        if (index >= Width)
            return;
        uint8_t& byte = m_bytes[index / 8];
        byte = value ? byte | MaskOf(index) : byte & ~MaskOf(index);
    }

    constexpr void SetAll(bool value) { m_bytes.fill(value ? 0xFF : 0); }

    bool operator==(const BitField&) const = default;

private:
    static constexpr uint8_t MaskOf(uint32_t index) { return 1 << index % 8; }

    std::array<uint8_t, Width / 8> m_bytes{};
};

using BitField8 = BitField<8>;
using BitField16 = BitField<16>;
using BitField64 = BitField<64>;
using BitField128 = BitField<128>;
using BitField256 = BitField<256>;

} // namespace Corvane::EngineCore
