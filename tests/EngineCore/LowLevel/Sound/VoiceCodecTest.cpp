#include "EngineCore/LowLevel/Sound/VoiceCodec.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Sound/SNDStream.h"
#include "support/SoundTesting.h"

#include <gmock/gmock.h>

#include <complex>
#include <numbers>
#include <random>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr uint16_t kRate = 11025;

std::vector<uint8_t> Bytes(const Buffer& buffer)
{
    return {buffer.GetData(), buffer.GetData() + buffer.GetSize()};
}

std::vector<int16_t> Samples(std::span<const uint8_t> bytes)
{
    std::vector<int16_t> samples(bytes.size() / 2);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = int16_t(uint16_t(bytes[2 * i] | (bytes[2 * i + 1] << 8)));
    return samples;
}

// A voice, roughly: two tones and some hiss.
std::vector<int16_t> Voice(size_t count)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> hiss(-300, 300);
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate;
        samples[i] = int16_t(9000 * std::sin(2 * M_PI * 440 * t) + 4000 * std::sin(2 * M_PI * 1234 * t) + hiss(random));
    }
    return samples;
}

void Append(SNDStream& stream, std::span<const uint8_t> bytes)
{
    const auto lock = stream.LockInput();
    ASSERT_TRUE(stream.GetInput().AddData(bytes));
}

SNDStream& Open(SNDStream& stream, uint32_t role, float quality = 0.5f)
{
    stream.SetRoleFlags(role);
    stream.SetChannelCount(1);
    stream.SetSampleRate(kRate);
    stream.SetQuality(quality);
    EXPECT_TRUE(stream.OpenCodec());
    return stream;
}

// Worked by hand from the step table: the gain settles from 65536 towards 43086, and each step moves the predictor
// by step / 8 + step * magnitude / 4.
TEST(VoiceCodecTest, EncodesAHeaderAndTwoCodesAByteHighNibbleFirst)
{
    const int16_t pcm[] = {1000, 1000, -500, 0};
    VoiceCodec::State state;
    Buffer out;
    std::array<int16_t, 4> predictors = {};
    ASSERT_TRUE(VoiceCodec::Encode(state, AsBytes(pcm), out, predictors));
    EXPECT_THAT(Bytes(out), ElementsAre(0x55, 0, 0, 0, 0x77, 0xF1));
    EXPECT_THAT(predictors, ElementsAre(12, 42, -21, 6));
    EXPECT_EQ(state.stepIndex, 23);
    EXPECT_EQ(state.gain, 44489);
}

TEST(VoiceCodecTest, PutsAHeaderBeforeEvery256DataBytes)
{
    const std::vector<int16_t> pcm = Voice(1024);
    VoiceCodec::State state;
    Buffer out;
    std::vector<int16_t> predictors(pcm.size());
    ASSERT_TRUE(VoiceCodec::Encode(state, AsBytes(pcm), out, predictors));
    ASSERT_EQ(out.GetSize(), 512u + 2 * VoiceCodec::kHeaderSize);
    const uint8_t* second = out.GetData() + VoiceCodec::kHeaderSize + VoiceCodec::kBlockBytes;
    EXPECT_EQ(second[0], 0x55);
    EXPECT_EQ(int16_t(uint16_t(second[2] | (second[3] << 8))), predictors[511]);

    VoiceCodec::State decoder;
    Buffer decoded;
    uint16_t peak = 0;
    const VoiceCodec::Decoded read = VoiceCodec::Decode(decoder, out.GetBytes(), 10000, decoded, peak);
    EXPECT_EQ(read.consumed, out.GetSize());
    EXPECT_EQ(read.dataBytes, 512u);
    EXPECT_EQ(Samples(decoded.GetBytes()), predictors);
}

TEST(VoiceCodecTest, APeersStepIndexStopsAtTheTablesEnd)
{
    const uint8_t voice[] = {0x55, 200, 0, 0, 0x70};
    VoiceCodec::State state;
    Buffer out;
    uint16_t peak = 0;
    VoiceCodec::Decode(state, voice, 1, out, peak);
    EXPECT_THAT(Samples(out.GetBytes()), ElementsAre(32767, 32767));
    EXPECT_EQ(peak, 32767);
    EXPECT_EQ(state.stepIndex, VoiceCodec::kMaxStepIndex - 1); // after the second code, of 0
}

TEST(VoiceCodecTest, ResynchronisesAtTheNextHeaderTag)
{
    // Data bytes of a block that began before the stream was joined, then a header.
    const uint8_t voice[] = {0x00, 0x00, 0x55, 0, 0x10, 0x27, 0x00};
    VoiceCodec::State state;
    Buffer out;
    uint16_t peak = 0;
    EXPECT_EQ(VoiceCodec::Decode(state, voice, 100, out, peak).dataBytes, 3u);
    EXPECT_THAT(Samples(out.GetBytes()), ElementsAre(0, 0, 0, 0, 10000, 10000));
}

TEST(VoiceCodecTest, TheEncoderWaitsForMoreThanAnEighthOfASecond)
{
    SNDStream stream;
    Open(stream, SNDStream::kEncode);
    const std::vector<int16_t> pcm = Voice(1025);
    Append(stream, AsBytes(std::span(pcm).first(1024)));
    stream.Step();
    EXPECT_TRUE(stream.GetOutput().GetBuffer().IsEmpty());
    Append(stream, AsBytes(std::span(pcm).last(1)));
    stream.Step();
    EXPECT_EQ(stream.GetOutput().GetBuffer().GetSize(), 512u + 2 * VoiceCodec::kHeaderSize);
    EXPECT_EQ(stream.GetOutput().GetBuffer().GetData()[0], 0x55);
}

TEST(VoiceCodecTest, AStreamNeedsAFormatAndAnEncoderAQuality)
{
    SNDStream encoder;
    encoder.SetRoleFlags(SNDStream::kEncode);
    encoder.SetChannelCount(1);
    encoder.SetSampleRate(kRate);
    EXPECT_FALSE(encoder.OpenCodec());
    EXPECT_EQ(encoder.GetSampleRate(), 0);
    SNDStream decoder;
    decoder.SetRoleFlags(SNDStream::kDecode);
    decoder.SetChannelCount(1);
    EXPECT_FALSE(decoder.OpenCodec());
    decoder.SetSampleRate(8000);
    EXPECT_TRUE(decoder.OpenCodec());
    EXPECT_EQ(decoder.GetSampleRate(), 8000);
}

// The direct sum, in double precision, of what the encoder does to a block once it has a noise floor.
std::vector<double> RaiseQuietBins(std::span<const int16_t> block, double& floor)
{
    const size_t count = block.size();
    std::vector<std::complex<double>> points(count), bins(count);
    for (size_t k = 0; k < count / 2; ++k)
        points[k] = {double(block[2 * k]), double(block[2 * k + 1])};
    const auto transform = [count](const auto& in, auto& out, double sign) {
        for (size_t k = 0; k < count; ++k) {
            std::complex<double> sum;
            for (size_t j = 0; j < count; ++j)
                sum += in[j] * std::polar(1.0, sign * 2 * std::numbers::pi * double(j * k % count) / double(count));
            out[k] = sum;
        }
    };
    transform(points, bins, -1);
    double quietest = INFINITY;
    for (size_t k = 0; k < count / 2; ++k)
        quietest = std::min(quietest, std::abs(bins[k].real()));
    if (floor <= 0) {
        floor = quietest;
        return {block.begin(), block.end()};
    }
    floor = 0.8 * floor + 0.2 * quietest;
    for (size_t k = 0; k < count / 2; ++k) {
        if (std::abs(bins[k].real()) < 1.5 * floor)
            bins[k].real(bins[k].real() < 0 ? -1.5 * floor : 1.5 * floor);
    }
    transform(bins, points, 1);
    std::vector<double> samples(count);
    for (size_t k = 0; k < count / 2; ++k) {
        samples[2 * k] = points[k].real() / double(count);
        samples[2 * k + 1] = points[k].imag() / double(count);
    }
    return samples;
}

// What a microphone stream makes of a voice: its blocks as the noise stage left them, and the bytes it sent.
struct Diffused {
    std::vector<int16_t> pcm;
    std::vector<uint8_t> voice;
};

Diffused Diffuse(std::span<const int16_t> pcm, size_t blockCount)
{
    SNDStream stream;
    Open(stream, SNDStream::kEncode);
    constexpr size_t kBlock = 1024;
    Append(stream, AsBytes(pcm.first(1)));
    for (size_t block = 0; block < blockCount; ++block) {
        Append(stream, AsBytes(pcm.subspan(1 + block * kBlock, kBlock)));
        stream.Step();
    }
    const std::span<const uint8_t> input = stream.GetInput().GetBytes();
    return {Samples(input.first(blockCount * kBlock * 2)), Bytes(stream.GetOutput().GetBuffer())};
}

TEST(VoiceCodecTest, TheNoiseStageRaisesBinsBelowTheFloorAndTheCodeFollowsIt)
{
    const std::vector<int16_t> pcm = Voice(2049);
    const Diffused diffused = Diffuse(pcm, 2);

    double floor = 0;
    const std::span<const int16_t> sent(diffused.pcm);
    for (size_t block = 0; block < 2; ++block) {
        const std::vector<double> expected = RaiseQuietBins(std::span(pcm).subspan(block * 1024, 1024), floor);
        for (size_t i = 0; i < 1024; ++i)
            ASSERT_NEAR(sent[block * 1024 + i], expected[i], 2.0) << block << " " << i;
    }
    EXPECT_NE(std::vector(pcm.begin() + 1024, pcm.begin() + 2048), std::vector(sent.begin() + 1024, sent.end()));

    VoiceCodec::State state;
    Buffer expected;
    ASSERT_TRUE(VoiceCodec::Encode(state, AsBytes(sent), expected));
    EXPECT_EQ(diffused.voice, Bytes(expected));
}

// Voice arrives in messages of any size, and the decoder plays it at its rate, so a header may be cut anywhere and
// a step may ask for more than has come.
TEST(VoiceCodecTest, DiffusedInAnyChunkSizesItDecodesToTheEncodersPredictors)
{
    constexpr size_t kBlocks = 12;
    const Diffused diffused = Diffuse(Voice(1 + kBlocks * 1024), kBlocks);
    VoiceCodec::State state;
    Buffer scratch;
    std::vector<int16_t> predictors(diffused.pcm.size());
    ASSERT_TRUE(VoiceCodec::Encode(state, AsBytes(diffused.pcm), scratch, predictors));

    std::mt19937 random(11);
    const std::vector<std::vector<size_t>> patterns = {{1}, {2}, {3}, {5}, {255}, {256}, {257}, {4096}, {1, 4, 300, 7}};
    for (size_t pattern = 0; pattern <= patterns.size(); ++pattern) {
        SNDStream decoder;
        Open(decoder, SNDStream::kDecode);
        size_t sent = 0;
        for (size_t message = 0; sent < diffused.voice.size(); ++message) {
            std::uniform_int_distribution<size_t> size(1, 700);
            const size_t chunk = std::min(
                pattern < patterns.size() ? patterns[pattern][message % patterns[pattern].size()] : size(random),
                diffused.voice.size() - sent);
            {
                const auto lock = decoder.LockInput();
                decoder.CompactInput();
                decoder.GetInput().AddData(std::span(diffused.voice).subspan(sent, chunk));
            }
            sent += chunk;
            decoder.AddElapsed(float(chunk) / kRate);
            decoder.Step();
        }
        for (int step = 0; step < 100000; ++step) {
            decoder.AddElapsed(2.0f / kRate);
            decoder.Step();
        }
        const std::vector<int16_t> decoded = Samples(decoder.GetOutput().GetBuffer().GetBytes());
        ASSERT_GE(decoded.size(), predictors.size() - 2) << pattern;
        ASSERT_EQ(decoded, std::vector(predictors.begin(), predictors.begin() + decoded.size())) << pattern;
    }
}

TEST(VoiceCodecTest, AStarvedDecoderStaysSilentAndStartsItsClockAgain)
{
    SNDStream decoder;
    decoder.SetRoleFlags(SNDStream::kDecode);
    decoder.SetChannelCount(1);
    decoder.SetSampleRate(8000);
    ASSERT_TRUE(decoder.OpenCodec());
    std::vector<uint8_t> voice(110, 0);
    voice[0] = 0x55;
    Append(decoder, std::span(voice).first(100));
    decoder.Step();
    decoder.AddElapsed(0.025f); // 200 samples
    decoder.Step();
    EXPECT_TRUE(decoder.GetOutput().GetBuffer().IsEmpty());

    Append(decoder, std::span(voice).last(10));
    decoder.AddElapsed(0.0011f); // 8 samples since it starved, not 208
    decoder.Step();
    EXPECT_EQ(decoder.GetOutput().GetBuffer().GetSize(), 16u);
}

} // namespace
} // namespace Corvane::Testing
