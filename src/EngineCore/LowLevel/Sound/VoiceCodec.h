// The voice format that players send each other: 4-bit ADPCM codes, two to a byte with the first sample in the high
// nibble, after a 4-byte header ("U", step index, predictor as s16 little-endian) before the first data byte and then
// before every 256th. The step and index tables are IMA ADPCM's, but the rounding of each step is this codec's own,
// and the encoder scales its input by a fixed gain that settles at 43086 / 65536. Pure functions over a state that
// the caller keeps, so any thread may run them on its own state.
#pragma once

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

class Buffer;

namespace VoiceCodec {

inline constexpr uint8_t kHeaderTag = 0x55; // "U"
inline constexpr uint32_t kHeaderSize = 4;
inline constexpr uint32_t kBlockBytes = 256; // data bytes between two headers
inline constexpr uint8_t kMaxStepIndex = 88;
inline constexpr int32_t kUnitGain = 65536;  // 16.16
inline constexpr int32_t kFinalGain = 43086; // 16.16, about 0.657

struct State {
    int16_t predictor = 0;
    uint8_t stepIndex = 0;
    uint8_t blockCounter = 0; // data bytes of the current block, modulo 256
    int32_t gain = kUnitGain; // the encoder's, 16.16
};

// How many bytes Encode appends for so many samples at most, headers included.
uint32_t GetEncodedSizeBound(uint32_t sampleCount);

// Appends the voice bytes of 16-bit little-endian samples to `out`. An odd last code is padded with a code of 0.
// `predictors`, when it is not empty, receives the predictor after each sample, which is what a decoder gives back;
// it holds at least one value per sample. False, with the state advanced, when `out` could not grow.
bool Encode(State& state, std::span<const uint8_t> pcm, Buffer& out, std::span<int16_t> predictors = {});

struct Decoded {
    uint32_t consumed = 0;  // input bytes read, headers included
    uint32_t dataBytes = 0; // of which data
};

// Decodes at most `maxDataBytes` data bytes from the front of `input`, appending two 16-bit samples per byte to
// `out`, which must have room for them. It stops before a header, or a header's first data byte, that is not wholly
// in the input, so that the rest is read when it has arrived. `peak` keeps the largest magnitude decoded.
Decoded Decode(State& state, std::span<const uint8_t> input, uint32_t maxDataBytes, Buffer& out, uint16_t& peak);

} // namespace VoiceCodec
} // namespace Corvane::EngineCore
