// The CRC-32 of ISO 3309: the engine's checksum, and the way a name becomes a 32-bit identifier.
// Names are taken byte for byte, without case folding. Usable in constant expressions and from any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace Corvane::EngineCore::Crc32 {

constexpr uint32_t ReflectBits(uint32_t value, int bitCount)
{
    uint32_t reflected = 0;
    for (int bit = 0; bit < bitCount; ++bit, value >>= 1)
        reflected = reflected << 1 | (value & 1);
    return reflected;
}

constexpr std::array<uint32_t, 256> BuildTable()
{
    constexpr uint32_t kPolynomial = 0x04C11DB7;
    std::array<uint32_t, 256> table{};
    for (uint32_t index = 0; index < table.size(); ++index) {
        uint32_t remainder = ReflectBits(index, 8) << 24;
        for (int bit = 0; bit < 8; ++bit)
            remainder = (remainder << 1) ^ (remainder & 0x80000000 ? kPolynomial : 0);
        table[index] = ReflectBits(remainder, 32);
    }
    return table;
}

inline constexpr std::array<uint32_t, 256> kTable = BuildTable();

uint32_t Compute(uint32_t length, const void* bytes);
uint32_t Compute(std::span<const uint8_t> bytes);

constexpr uint32_t Compute(std::string_view text)
{
    uint32_t crc = 0xFFFFFFFF;
    for (const char character : text)
        crc = kTable[(crc ^ static_cast<uint8_t>(character)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// A null text gives 0, as the empty one does.
constexpr uint32_t Compute(const char* text)
{
    return text ? Compute(std::string_view(text)) : 0;
}

} // namespace Corvane::EngineCore::Crc32
