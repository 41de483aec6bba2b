#include "EngineCore/LowLevel/Sound/Decoding/VAG.h"

#include <algorithm>
#include <cmath>

namespace Corvane::EngineCore::VAG {

namespace {

constexpr size_t kPrefixSize = 64;
constexpr size_t kBlockSize = 16;
constexpr uint8_t kEndFlags = 7;

struct Filter {
    double current;
    double previous;
};

constexpr Filter kFilters[] = {
    {0.0, 0.0}, {60.0 / 64, 0.0}, {115.0 / 64, -52.0 / 64}, {98.0 / 64, -55.0 / 64}, {122.0 / 64, -60.0 / 64},
};

// Rounds half up, as the format's encoders expect, and stays within 16 bits.
int16_t ToSample(double value)
{
    return int16_t(std::clamp(std::trunc(value + 0.5), -32768.0, 32767.0));
}

} // namespace

size_t DecodeBlocks(std::span<const uint8_t> input, std::span<uint8_t> output)
{
    size_t written = 0;
    double s1 = 0.0;
    double s2 = 0.0;
    for (size_t offset = kPrefixSize; offset + kBlockSize <= input.size(); offset += kBlockSize) {
        const std::span<const uint8_t> block = input.subspan(offset, kBlockSize);
        const uint8_t filterNumber = block[0] >> 4;
        const uint8_t shift = block[0] & 0x0F;
        if (written >= output.size() || block[1] == kEndFlags || filterNumber >= std::size(kFilters))
            break;
        const Filter filter = kFilters[filterNumber];
        for (const uint8_t byte : block.subspan(2)) {
            for (const uint8_t nibble : {uint8_t(byte & 0x0F), uint8_t(byte >> 4)}) {
                if (written + 2 > output.size())
                    return written;
                const int32_t value = int16_t(uint16_t(nibble << 12)) >> shift;
                const double sample = value + s1 * filter.current + s2 * filter.previous;
                s2 = s1;
                s1 = sample;
                const uint16_t pcm = uint16_t(ToSample(sample));
                output[written++] = uint8_t(pcm);
                output[written++] = uint8_t(pcm >> 8);
            }
        }
    }
    return written;
}

} // namespace Corvane::EngineCore::VAG
