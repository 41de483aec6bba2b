// A set of the bit values of one enumeration, stored in the enumeration's own width.
//
//     enum class LightFlag : uint16_t { Dynamic = 0x1, CastShadows = 0x2 };
//     Flags<LightFlag> flags = {LightFlag::Dynamic, LightFlag::CastShadows};
#pragma once

#include <concepts>
#include <type_traits>

namespace Corvane::EngineCore {

template <class Enum>
constexpr auto ToUnderlying(Enum value)
{
    return static_cast<std::underlying_type_t<Enum>>(value);
}

template <class Enum>
class Flags {
public:
    using Bits = std::underlying_type_t<Enum>;

    constexpr Flags() = default;
    constexpr Flags(Enum first, std::same_as<Enum> auto... others) : m_bits((Bits(first) | ... | Bits(others))) {}

    // Bits that have no name are kept, so that a file's flags survive loading and saving.
    static constexpr Flags FromBits(Bits bits) { return Flags(Enum(bits)); }
    constexpr Bits GetBits() const { return m_bits; }

    constexpr bool IsEmpty() const { return m_bits == 0; }
    constexpr bool Has(Enum flag) const { return HasAny(flag); }
    constexpr bool HasAny(Flags flags) const { return (m_bits & flags.m_bits) != 0; }
    constexpr bool HasAll(Flags flags) const { return (m_bits & flags.m_bits) == flags.m_bits; }

    constexpr void Set(Flags flags, bool on = true) { m_bits = on ? m_bits | flags.m_bits : m_bits & ~flags.m_bits; }
    constexpr void Clear(Flags flags) { Set(flags, false); }

    friend constexpr Flags operator|(Flags a, Flags b) { return FromBits(a.m_bits | b.m_bits); }
    friend constexpr Flags operator&(Flags a, Flags b) { return FromBits(a.m_bits & b.m_bits); }
    bool operator==(const Flags&) const = default;

private:
    Bits m_bits = 0;
};

} // namespace Corvane::EngineCore
