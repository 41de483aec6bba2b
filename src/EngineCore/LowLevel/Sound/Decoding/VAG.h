// VAG files: 4-bit ADPCM in 16-byte blocks behind a 64-byte prefix, decoded to mono 16-bit little-endian PCM.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace Corvane::EngineCore::VAG {

// The output holds 3.5 bytes for each byte of input. Decoding stops at the end block (flags 7), at a block that the
// input does not hold whole, at a filter that does not exist, or when the output is full. Gives the bytes written.
size_t DecodeBlocks(std::span<const uint8_t> input, std::span<uint8_t> output);

} // namespace Corvane::EngineCore::VAG
