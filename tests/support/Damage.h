// Seeded damage for the damaged-input tests: cuts, changed bytes, planted extremes and shifts. A round's number is its
// seed, so one round can be played again alone.
#pragma once

#include "support/TestData.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>

namespace Corvane::Testing::Damage {

// CORVANE_DAMAGE_ROUNDS asks for a longer search, CORVANE_DAMAGE_FIRST for one that starts later.
inline uint32_t GetSetting(const char* name, uint32_t fallback)
{
    const char* wanted = std::getenv(name);
    return wanted ? std::strtoul(wanted, nullptr, 10) : fallback;
}

inline uint32_t FirstRound()
{
    return GetSetting("CORVANE_DAMAGE_FIRST", 0);
}

inline uint32_t RoundCount()
{
    return GetSetting("CORVANE_DAMAGE_ROUNDS", 12);
}

// Counts and sizes gather at the start of a file, so half of the damage goes there. The draws are taken one at a time,
// because operands are evaluated in no fixed order and a round must damage the same bytes in every build.
inline size_t PickOffset(const Bytes& bytes, std::mt19937& random)
{
    const bool anywhere = random() % 2;
    return random() % (anywhere ? bytes.size() : std::min<size_t>(bytes.size(), 64));
}

inline void Cut(Bytes& bytes, std::mt19937& random)
{
    bytes.resize(PickOffset(bytes, random));
}

inline void ChangeBytes(Bytes& bytes, std::mt19937& random)
{
    for (uint32_t count = 1 + random() % 6; count > 0; --count) {
        const size_t offset = PickOffset(bytes, random);
        bytes[offset] = random();
    }
}

// The ends of the integers, and as floats NaN, infinity, the largest and the smallest.
inline void PlantExtremes(Bytes& bytes, std::mt19937& random)
{
    constexpr uint32_t kExtremes[] = {0, 1, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x7F800000, 0x7F7FFFFF};
    for (uint32_t count = 1 + random() % 3; count > 0; --count) {
        const size_t offset = PickOffset(bytes, random);
        std::memcpy(&bytes[offset], &kExtremes[random() % std::size(kExtremes)],
                    std::min<size_t>(4, bytes.size() - offset));
    }
}

// Takes out or puts in a few bytes, so that everything behind them is read as the wrong field.
inline void Shift(Bytes& bytes, std::mt19937& random)
{
    const size_t offset = PickOffset(bytes, random);
    const size_t length = 1 + random() % 16;
    if (random() % 2) {
        bytes.erase(bytes.begin() + offset, bytes.begin() + std::min(offset + length, bytes.size()));
    } else {
        Bytes added(length);
        std::ranges::generate(added, [&] { return uint8_t(random()); });
        bytes.insert(bytes.begin() + offset, added.begin(), added.end());
    }
}

inline constexpr void (*kDamages[])(Bytes&, std::mt19937&) = {Cut, ChangeBytes, PlantExtremes, Shift};

// The damage of the round, chosen by its number.
inline void Apply(uint32_t round, Bytes& bytes, std::mt19937& random)
{
    if (!bytes.empty())
        kDamages[round % std::size(kDamages)](bytes, random);
}

} // namespace Corvane::Testing::Damage
