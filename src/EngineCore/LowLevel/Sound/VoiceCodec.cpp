#include "EngineCore/LowLevel/Sound/VoiceCodec.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Sound/PCM16.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Corvane::EngineCore::VoiceCodec {

namespace {

constexpr std::array<int16_t, kMaxStepIndex + 1> kSteps = {
    7,    8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,   34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,  143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,  598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272, 2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493, 10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767,
};

constexpr std::array<int8_t, 16> kIndexChanges = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};

constexpr uint8_t kSignBit = 8;

// Moves the predictor by one code, with the step before the index changes, and then changes the index.
int16_t Apply(State& state, uint8_t code)
{
    const int32_t step = kSteps[state.stepIndex];
    const int32_t difference = (step >> 3) + ((step * (code & 7)) >> 2);
    const int32_t moved = (code & kSignBit) ? state.predictor - difference : state.predictor + difference;
    state.predictor = int16_t(std::clamp(moved, -32768, 32767));
    state.stepIndex = uint8_t(std::clamp(state.stepIndex + kIndexChanges[code], 0, int(kMaxStepIndex)));
    return state.predictor;
}

uint8_t EncodeSample(State& state, int16_t sample)
{
    state.gain = (state.gain + kFinalGain) >> 1;
    const int32_t difference = int32_t((int64_t{state.gain} * sample) >> 16) - state.predictor;
    const int32_t step = kSteps[state.stepIndex];
    uint8_t code = uint8_t(std::min(std::abs(difference) * 4 / step, 7));
    if (difference < 0)
        code |= kSignBit;
    Apply(state, code);
    return code;
}

bool AppendHeader(const State& state, Buffer& out)
{
    const uint16_t predictor = uint16_t(state.predictor);
    const uint8_t header[kHeaderSize] = {kHeaderTag, state.stepIndex, uint8_t(predictor), uint8_t(predictor >> 8)};
    return out.AddData(kHeaderSize, header);
}

void AppendSample(Buffer& out, int16_t sample)
{
    const uint32_t size = out.GetSize();
    out.SetDataSize(size + 2);
    PCM16::Write(out.GetData() + size, sample);
}

} // namespace

uint32_t GetEncodedSizeBound(uint32_t sampleCount)
{
    const uint32_t dataBytes = sampleCount / 2 + 1;
    return dataBytes + (dataBytes / kBlockBytes + 1) * kHeaderSize;
}

bool Encode(State& state, std::span<const uint8_t> pcm, Buffer& out, std::span<int16_t> predictors)
{
    const size_t count = pcm.size() / 2;
    if (!out.Reserve(out.GetSize() + GetEncodedSizeBound(uint32_t(std::min<size_t>(count, UINT32_MAX / 2)))))
        return false;
    bool pending = false;
    uint8_t byte = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!pending) {
            state.blockCounter = uint8_t(state.blockCounter + 1);
            if (state.blockCounter == 1 && !AppendHeader(state, out))
                return false;
        }
        const uint8_t code = EncodeSample(state, PCM16::Read(&pcm[2 * i]));
        if (i < predictors.size())
            predictors[i] = state.predictor;
        if (pending) {
            if (!out.AddData(1, &(byte |= code)))
                return false;
        } else {
            byte = uint8_t(code << 4);
        }
        pending = !pending;
    }
    return !pending || out.AddData(1, &byte);
}

Decoded Decode(State& state, std::span<const uint8_t> input, uint32_t maxDataBytes, Buffer& out, uint16_t& peak)
{
    Decoded decoded;
    const uint64_t room = uint64_t{out.GetSize()} + 4 * uint64_t{std::min<size_t>(maxDataBytes, input.size())};
    if (room > UINT32_MAX || !out.Reserve(uint32_t(room)))
        return decoded;
    size_t position = 0;
    while (decoded.dataBytes < maxDataBytes && position < input.size()) {
        uint8_t counter = uint8_t(state.blockCounter + 1);
        size_t at = position;
        if (counter == 1) {
            if (input[at] == kHeaderTag) {
                if (input.size() - at < kHeaderSize + 1)
                    break; // the header, or its first data byte, is still on its way
                state.stepIndex = std::min(input[at + 1], kMaxStepIndex);
                state.predictor = PCM16::Read(&input[at + 2]);
                at += kHeaderSize;
            } else {
                counter = 0; // out of step: look for a header at the next byte
            }
        }
        state.blockCounter = counter;
        const uint8_t byte = input[at];
        for (const uint8_t code : {uint8_t(byte >> 4), uint8_t(byte & 0x0F)}) {
            const int16_t sample = Apply(state, code);
            peak = uint16_t(std::max<int32_t>(peak, std::abs(int32_t{sample})));
            AppendSample(out, sample);
        }
        position = at + 1;
        ++decoded.dataBytes;
    }
    decoded.consumed = uint32_t(position);
    return decoded;
}

} // namespace Corvane::EngineCore::VoiceCodec
