#include "EngineCore/LowLevel/Sound/Decoding/OGGMemoryReader.h"
#include "EngineCore/LowLevel/Sound/Decoding/VAG.h"
#include "authoring/OggVorbisWriter.h"
#include "support/SoundTesting.h"
#include "support/TestData.h"

#include <gtest/gtest.h>
#include <vorbis/vorbisfile.h>

#include <cstring>
#include <random>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

// Written from the format's description alone: every value is computed afresh from the block, in integers where it
// can be, so that it shares no step with the engine's decoder.
std::vector<int16_t> DecodeVAGSlowly(std::span<const uint8_t> file)
{
    static constexpr int kCoefficients[5][2] = {{0, 0}, {60, 0}, {115, -52}, {98, -55}, {122, -60}};
    std::vector<int16_t> out;
    double previous[2] = {0, 0};
    for (size_t at = 64; at + 16 <= file.size(); at += 16) {
        const int filter = file[at] / 16;
        const int shift = file[at] % 16;
        if (file[at + 1] == 7 || filter > 4)
            break;
        for (int i = 0; i < 28; ++i) {
            const int nibble = i % 2 ? file[at + 2 + i / 2] / 16 : file[at + 2 + i / 2] % 16;
            const int signedNibble = nibble >= 8 ? nibble - 16 : nibble;
            const double value = std::floor(signedNibble * 4096.0 / std::pow(2.0, shift));
            const double sample =
                value + (previous[0] * kCoefficients[filter][0] + previous[1] * kCoefficients[filter][1]) / 64;
            previous[1] = previous[0];
            previous[0] = sample;
            out.push_back(int16_t(std::clamp(std::trunc(sample + 0.5), -32768.0, 32767.0)));
        }
    }
    return out;
}

std::vector<uint8_t> VAGFile(std::initializer_list<std::array<uint8_t, 16>> blocks)
{
    std::vector<uint8_t> file(64);
    std::memcpy(file.data(), "VAGp", 4);
    for (const auto& block : blocks)
        file.insert(file.end(), block.begin(), block.end());
    return file;
}

std::vector<int16_t> DecodeVAG(std::span<const uint8_t> file)
{
    std::vector<uint8_t> output(file.size() * 8);
    const size_t length = VAG::DecodeBlocks(file, output);
    std::vector<int16_t> samples(length / 2);
    if (length > 0)
        std::memcpy(samples.data(), output.data(), length);
    return samples;
}

TEST(VAG, AgreesWithAnIndependentDecoderOnEveryFilterAndShift)
{
    std::mt19937 random(7);
    std::vector<uint8_t> file(64);
    std::memcpy(file.data(), "VAGp", 4);
    for (int filter = 0; filter < 5; ++filter) {
        for (int shift = 0; shift < 16; ++shift) {
            file.push_back(uint8_t(filter << 4 | shift));
            file.push_back(0);
            for (int i = 0; i < 14; ++i)
                file.push_back(uint8_t(random()));
        }
    }
    const std::vector<int16_t> expected = DecodeVAGSlowly(file);
    ASSERT_EQ(expected.size(), 5 * 16 * 28u);
    EXPECT_EQ(DecodeVAG(file), expected);
    // Loud blocks through the steepest filter leave the 16 bits, and stop at their ends rather than wrap round.
    EXPECT_TRUE(std::ranges::count(expected, int16_t(32767)) > 0 && std::ranges::count(expected, int16_t(-32768)) > 0);
}

TEST(VAG, StopsAtTheEndBlockAnUnknownFilterOrACutBlock)
{
    constexpr std::array<uint8_t, 16> kLoud = {0x10, 0,    0x77, 0x77, 0x77, 0x77, 0x77, 0x77,
                                               0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77, 0x77};
    constexpr std::array<uint8_t, 16> kEnd = {0x10, 7};
    constexpr std::array<uint8_t, 16> kFilter5 = {0x50, 0, 0x77, 0x77};
    EXPECT_EQ(DecodeVAG(VAGFile({kEnd, kLoud})).size(), 0u);
    EXPECT_EQ(DecodeVAG(VAGFile({kLoud, kEnd, kLoud})).size(), 28u);
    EXPECT_EQ(DecodeVAG(VAGFile({kLoud, kFilter5, kLoud})).size(), 28u);

    std::vector<uint8_t> cut = VAGFile({kLoud, kLoud});
    cut.resize(cut.size() - 6);
    // Held in a block of its own, so that a read past the end is a read past the block.
    const std::unique_ptr<uint8_t[]> exact(new uint8_t[cut.size()]);
    std::memcpy(exact.get(), cut.data(), cut.size());
    std::vector<uint8_t> output(cut.size() * 8);
    EXPECT_EQ(VAG::DecodeBlocks({exact.get(), cut.size()}, output), 56u);
    EXPECT_EQ(VAG::DecodeBlocks(VAGFile({kLoud}), {output.data(), 10}), 10u) << "an output that is full";
}

TEST(VAG, SilenceThroughTheFirstFilterDecaysBySixtyOverSixtyFour)
{
    // One loud nibble, then silence.
    const std::vector<int16_t> samples = DecodeVAG(VAGFile({{0x10, 0, 0x07}, {0x10, 0}}));
    ASSERT_EQ(samples.size(), 56u);
    double expected = 7 * 4096;
    for (size_t i = 1; i < samples.size(); ++i) {
        expected *= 60.0 / 64;
        EXPECT_EQ(samples[i], int16_t(std::floor(expected + 0.5))) << i;
    }
}

// What vorbisfile itself reads from a file on disk, with holes passed over.
std::vector<uint8_t> ReadWithVorbisfile(const std::filesystem::path& path)
{
    OggVorbis_File file;
    EXPECT_EQ(ov_fopen(path.c_str(), &file), 0);
    std::vector<uint8_t> pcm;
    char chunk[4096];
    for (int link;;) {
        const long got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &link);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        pcm.insert(pcm.end(), chunk, chunk + got);
    }
    ov_clear(&file);
    return pcm;
}

std::vector<uint8_t> DecodeWhole(std::span<const uint8_t> file)
{
    OggVorbis::Info info;
    EXPECT_TRUE(OggVorbis::GetInfo(file, info));
    std::vector<uint8_t> pcm(info.pcmSize + 128);
    uint32_t written = 0;
    EXPECT_TRUE(OggVorbis::Decode(file, pcm, written));
    pcm.resize(written);
    return pcm;
}

class OggVorbisTest : public testing::Test {
protected:
    std::vector<uint8_t> Save(const std::vector<uint8_t>& file, const char* name)
    {
        WriteBytes(folder / name, file);
        return file;
    }

    TemporaryFolder folder;
};

TEST_F(OggVorbisTest, DecodesAsVorbisfileReadsAndTellsItsSize)
{
    std::vector<int16_t> stereo;
    for (const int16_t sample : Tone(440, 30000))
        stereo.insert(stereo.end(), {sample, int16_t(-sample / 2)});
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        uint32_t channels;
        size_t frames;
    };
    const Case cases[] = {
        {"mono.ogg", Authoring::EncodeOggVorbis(Tone(523, 20000, 0.7, 22050), {.rate = 22050}), 1, 20000},
        {"stereo.ogg", Authoring::EncodeOggVorbis(stereo, {.channelCount = 2}), 2, 30000},
    };
    for (const Case& test : cases) {
        Save(test.file, test.name);
        OggVorbis::Info info;
        ASSERT_TRUE(OggVorbis::GetInfo(test.file, info)) << test.name;
        EXPECT_EQ(info.channelCount, test.channels);
        EXPECT_EQ(info.pcmSize, int64_t(test.frames * test.channels * 2)) << test.name;
        EXPECT_NEAR(info.length, test.frames / double(test.name[0] == 'm' ? 22050 : 44100), 1e-4);
        EXPECT_EQ(DecodeWhole(test.file), ReadWithVorbisfile(folder / test.name)) << test.name;
    }
}

TEST_F(OggVorbisTest, RefusesWhatIsNoOggVorbisAndWhatDoesNotFit)
{
    const std::vector<uint8_t> file = Authoring::EncodeOggVorbis(Tone(440, 8000));
    OggVorbis::Info info;
    EXPECT_FALSE(OggVorbis::GetInfo(std::span(file).first(3), info));
    std::vector<uint8_t> notVorbis = file;
    notVorbis[40] ^= 0xFF; // in the identification header
    EXPECT_FALSE(OggVorbis::GetInfo(notVorbis, info));

    std::vector<uint8_t> small(8000);
    uint32_t written = 0;
    EXPECT_FALSE(OggVorbis::Decode(file, small, written)) << "16000 bytes of PCM";
}

TEST_F(OggVorbisTest, ADamagedPageCostsOnlyItsOwnSamples)
{
    const std::vector<int16_t> tone = Tone(440, 80000);
    std::vector<uint8_t> file = Authoring::EncodeOggVorbis(tone, {.framesPerPage = 4096});
    std::vector<size_t> pages;
    for (size_t at = 0; at + 4 <= file.size(); ++at) {
        if (std::memcmp(&file[at], "OggS", 4) == 0)
            pages.push_back(at);
    }
    ASSERT_GT(pages.size(), 8u);
    const std::vector<uint8_t> whole = DecodeWhole(file);
    file[pages[pages.size() / 2] + 40] ^= 0x55;
    Save(file, "damaged.ogg");

    const std::vector<uint8_t> damaged = DecodeWhole(file);
    EXPECT_EQ(damaged, ReadWithVorbisfile(folder / "damaged.ogg"));
    EXPECT_LT(damaged.size(), whole.size());
    EXPECT_GT(damaged.size(), whole.size() - 3 * 4096 * 2) << "more than one page lost";
    const size_t tail = damaged.size() / 4;
    EXPECT_TRUE(std::equal(damaged.end() - tail, damaged.end(), whole.end() - tail)) << "the rest decodes as before";
}

TEST_F(OggVorbisTest, AReaderGivesWhatRemainsThenNothingAndRewinds)
{
    const std::vector<uint8_t> file = Authoring::EncodeOggVorbis(Tone(440, 10000));
    OGGMemoryReader reader;
    ASSERT_TRUE(reader.Open(file));
    EXPECT_EQ(reader.GetPCMSize(), 20000);
    std::vector<uint8_t> first(12000), second(12000);
    EXPECT_EQ(reader.Read(first), 12000);
    EXPECT_EQ(reader.Read(second), 8000);
    EXPECT_EQ(reader.Read(second), 0);
    EXPECT_TRUE(reader.Rewind());
    std::vector<uint8_t> again(12000);
    EXPECT_EQ(reader.Read(again), 12000);
    EXPECT_EQ(again, first);
}

} // namespace
} // namespace Corvane::Testing
