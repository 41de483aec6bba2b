// One 16-bit little-endian sample of PCM, at any alignment.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore::PCM16 {

inline int16_t Read(const uint8_t* at)
{
    return int16_t(uint16_t(at[0] | (at[1] << 8)));
}

inline void Write(uint8_t* at, int16_t sample)
{
    at[0] = uint8_t(uint16_t(sample));
    at[1] = uint8_t(uint16_t(sample) >> 8);
}

} // namespace Corvane::EngineCore::PCM16
