// The OpenAL back end, heard through a loopback device that mixes mono frames when asked.
#include "EngineCore/LowLevel/Sound/Decoding/OGGMemoryReader.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "EngineCore/LowLevel/Sound/SNDStreamSource.h"
#include "authoring/OggVorbisWriter.h"
#include "support/ByteBuilder.h"
#include "support/LogCapture.h"
#include "support/SoundTesting.h"

#include <AL/alc.h>
#include <AL/alut.h>
#include <gmock/gmock.h>

#include <cstring>
#include <memory>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class OpenALTest : public testing::Test {
protected:
    OpenALTest()
    {
        device.UseLoopbackOutput(kMixRate);
        EXPECT_TRUE(device.Init());
        device.SetMasterVolume(1);
    }

    std::vector<float> Mix(size_t frames)
    {
        std::vector<float> mixed(frames);
        EXPECT_TRUE(device.Render(mixed));
        return mixed;
    }

    uint32_t MakeSample(std::span<const int16_t> samples)
    {
        uint32_t sample = 0;
        EXPECT_TRUE(device.CreateSampleFromMemory(sample, AsBytes(samples), true, 1, kMixRate));
        return sample;
    }

    int32_t Play(uint32_t sample, bool loop, const Vector3* position = nullptr, float rolloff = 0)
    {
        return device.PlaySound(sample, 1, loop, 0, position, rolloff, 1, 0);
    }

    LogCapture log;
    SNDDevice device;
};

TEST_F(OpenALTest, SampleChannelsAreTakenInTurnAndFreedWithTheirSample)
{
    const uint32_t loop = MakeSample(Tone(441, 4410));
    for (int32_t expected = 8; expected < 32; ++expected)
        EXPECT_EQ(Play(loop, true), expected);
    EXPECT_EQ(Play(loop, true), -1) << "24 loops fill every channel";

    const uint32_t shortOne = MakeSample(Tone(441, 441));
    device.FreeSample(loop);
    EXPECT_FALSE(device.IsChannelPlaying(8));
    EXPECT_EQ(Play(shortOne, false), 8) << "the search goes on after the last channel";
    device.PauseChannel(8, true);
    EXPECT_EQ(Play(shortOne, false), 9);
    Mix(4410);
    EXPECT_TRUE(device.IsChannelPlaying(8)) << "paused";
    EXPECT_FALSE(device.IsChannelPlaying(9)) << "played out";
    EXPECT_EQ(Play(shortOne, false), 10) << "the search starts after the last channel taken";
    EXPECT_EQ(device.GetChannelStartCount(9), 2u);
    EXPECT_EQ(device.GetChannelStartCount(-1), 0u);
}

TEST_F(OpenALTest, PlacedSoundsFallOffWithDistanceAndOthersPlayWhereTheListenerIs)
{
    const uint32_t tone = MakeSample(Tone(441, 4410, 0.5));
    const Vector3 far = {0, 0, -5};
    struct Case {
        const Vector3* position;
        float rolloff;
        float peak;
    };
    for (const Case& test : {Case{&far, 1, 0.1f}, Case{&far, 0, 0.5f}, Case{nullptr, 1, 0.5f}}) {
        const int32_t channel = Play(tone, true, test.position, test.rolloff);
        Mix(441);
        EXPECT_NEAR(Peak(Mix(4410)), test.peak, 0.002) << test.rolloff;
        device.StopChannel(channel);
    }
    device.SetSoundVolumeFactor(0.5f);
    const int32_t channel = Play(tone, true);
    device.SetChannelVolume(channel, 0.5f);
    Mix(441);
    EXPECT_NEAR(Peak(Mix(4410)), 0.125, 0.002);
}

TEST_F(OpenALTest, ProgressIsReadAndMovedAndPitchHasAFloor)
{
    const uint32_t second = MakeSample(Tone(441, kMixRate));
    EXPECT_NEAR(device.GetSampleLength(second), 1.0, 1e-6);
    const int32_t channel = Play(second, false);
    Mix(kMixRate / 4);
    EXPECT_NEAR(device.GetChannelPlaybackProgress(channel), 0.25, 0.01);
    device.SetChannelPlaybackProgress(channel, 0.75f);
    EXPECT_NEAR(device.GetChannelPlaybackProgress(channel), 0.75, 0.01);
    device.SetChannelPlaybackProgress(channel, 1.5f);
    EXPECT_TRUE(device.IsChannelPlaying(channel)) << "an offset past the end is held within it";

    device.SetChannelPlaybackProgress(channel, 0);
    device.SetChannelPitch(channel, 0);
    Mix(kMixRate / 2);
    EXPECT_NEAR(device.GetChannelPlaybackProgress(channel), 0.5 / 32, 0.003);
    device.StopChannel(channel);
    EXPECT_EQ(device.GetChannelPlaybackProgress(channel), 0.0f);
}

std::vector<float> Repeated(const std::vector<uint8_t>& pcm, size_t frames)
{
    std::vector<float> expected;
    while (expected.size() < frames) {
        for (size_t i = 0; i + 1 < pcm.size() && expected.size() < frames; i += 2)
            expected.push_back(int16_t(pcm[i] | pcm[i + 1] << 8) / 32768.0f);
    }
    return expected;
}

std::vector<uint8_t> DecodeWhole(std::span<const uint8_t> file)
{
    OGGMemoryReader reader;
    EXPECT_TRUE(reader.Open(file));
    std::vector<uint8_t> pcm(reader.GetPCMSize());
    EXPECT_EQ(reader.Read(pcm), int64_t(pcm.size()));
    return pcm;
}

TEST_F(OpenALTest, MusicLoopsWithoutAGap)
{
    // Three whole chunks of 16384 bytes, then less than one.
    for (const size_t frames : {3 * 8192, 5000}) {
        const std::vector<uint8_t> file = Authoring::EncodeOggVorbis(Tone(300, frames, 0.6));
        const std::vector<uint8_t> pcm = DecodeWhole(file);
        ASSERT_EQ(pcm.size(), frames * 2);
        uint32_t stream = 0;
        ASSERT_TRUE(device.OpenStreamFromMemory(stream, file));
        const int32_t channel = device.PlayMusic(stream, 1);
        EXPECT_EQ(channel, int32_t(stream) - 1);

        const size_t length = frames * 5 / 2;
        std::vector<float> mixed;
        while (mixed.size() < length) {
            const std::vector<float> part = Mix(2048);
            mixed.insert(mixed.end(), part.begin(), part.end());
            device.Update({});
        }
        mixed.resize(length);
        const std::vector<float> expected = Repeated(pcm, length);
        size_t worst = 0;
        for (size_t i = 0; i < length; ++i) {
            if (std::abs(mixed[i] - expected[i]) > std::abs(mixed[worst] - expected[worst]))
                worst = i;
        }
        EXPECT_NEAR(mixed[worst], expected[worst], 1e-4) << frames << " frames, at " << worst;
        device.CloseStream(stream);
    }
}

TEST_F(OpenALTest, AStoppedMusicStartsAgainFromTheBeginningAndEightStreamsAreAll)
{
    const std::vector<uint8_t> file = Authoring::EncodeOggVorbis(Tone(300, 88200, 0.5));
    uint32_t streams[8] = {};
    for (uint32_t& stream : streams)
        ASSERT_TRUE(device.OpenStreamFromMemory(stream, file));
    uint32_t ninth = 0;
    EXPECT_FALSE(device.OpenStreamFromMemory(ninth, file));
    EXPECT_FALSE(device.OpenStreamFromMemory(ninth, std::span(file).first(3)));
    EXPECT_NEAR(device.GetStreamLength(streams[2]), 2.0, 1e-4);

    const int32_t channel = device.PlayMusic(streams[2], 1);
    EXPECT_EQ(channel, 2);
    const std::vector<float> opening = Mix(4096);
    Mix(8192);
    EXPECT_GT(device.GetStreamCursor(streams[2]), 1.0f) << "a megabyte is decoded ahead";
    device.StopChannel(channel);
    EXPECT_EQ(device.GetStreamCursor(streams[2]), 0.0f);
    EXPECT_EQ(device.PlayMusic(streams[2], 1), 2);
    EXPECT_EQ(Mix(4096), opening);
    EXPECT_EQ(device.PlayMusic(streams[2], 1), 2) << "played again while it plays";
    EXPECT_EQ(Mix(4096), opening);
    for (const uint32_t stream : streams)
        device.CloseStream(stream);
    EXPECT_TRUE(device.OpenStreamFromMemory(ninth, file));
}

// Hands over a chunk of PCM each time it is drained, as a movie's sound or the mix of voices would.
class ToneSource final : public SNDStreamSource {
public:
    explicit ToneSource(uint32_t channelCount, bool movie = false) : m_channelCount(channelCount), m_movie(movie) {}

    bool Drain(Sink& sink) override
    {
        std::vector<int16_t> chunk;
        for (const int16_t sample : Tone(441, 2048))
            chunk.insert(chunk.end(), m_channelCount == 0 ? 2 : m_channelCount, sample);
        return sink.Write({AsBytes(chunk), m_channelCount, kMixRate});
    }
    bool IsPaused() const override { return paused; }
    bool WarnsOfExtraChannels() const override { return m_movie; }

    bool paused = false;

private:
    uint32_t m_channelCount;
    bool m_movie;
};

TEST_F(OpenALTest, SourceStreamsPlayWhatArrivesAndPauseWithTheirSource)
{
    ToneSource mono(1), surround(3);
    ASSERT_TRUE(device.OpenSourceStream(surround));
    ASSERT_TRUE(device.OpenSourceStream(mono));
    EXPECT_LT(Peak(Mix(2048)), 0.001f) << "nothing before the first update";
    for (int i = 0; i < 4; ++i) {
        device.Update({});
        EXPECT_NEAR(Peak(Mix(2048)), 0.5f, 0.002f) << "three channels are refused, one plays" << i;
    }
    mono.paused = true;
    device.Update({});
    EXPECT_LT(Peak(Mix(2048)), 0.001f);
    mono.paused = false;
    device.Update({});
    EXPECT_NEAR(Peak(Mix(2048)), 0.5f, 0.002f) << "resumed with its source";
    device.CloseSourceStream(mono);
    device.Update({});
    EXPECT_LT(Peak(Mix(2048)), 0.001f);
    device.CloseSourceStream(surround);
    EXPECT_THAT(log.Problems(), testing::IsEmpty()) << "the voices' mix is refused without a word";
}

// Once for each opening of the stream, rather than every frame that the movie plays.
TEST_F(OpenALTest, AMoviesSoundOfMoreThanTwoChannelsIsRefusedWithAWarning)
{
    ToneSource movie(6, true);
    for (int opening = 1; opening <= 2; ++opening) {
        ASSERT_TRUE(device.OpenSourceStream(movie));
        for (int i = 0; i < 3; ++i) {
            device.Update({});
            EXPECT_LT(Peak(Mix(2048)), 0.001f);
        }
        device.CloseSourceStream(movie);
        EXPECT_EQ(log.Problems().size(), size_t(opening));
    }
    const std::string warning = "Too many audio channels (1 or 2 supported)";
    EXPECT_EQ(log.Problems(), LogCapture::Lines({warning, warning}));
}

// A RIFF file of 16-bit mono PCM.
Bytes WaveFile(std::span<const int16_t> samples, uint32_t rate)
{
    const uint32_t size = uint32_t(samples.size_bytes());
    ByteBuilder file;
    file.Text("RIFF").U32(36 + size).Text("WAVEfmt ").U32(16).U16(1, 1).U32(rate, rate * 2).U16(2, 16);
    file.Text("data").U32(size).Raw(AsBytes(samples));
    return file.Get();
}

TEST_F(OpenALTest, SoundFilesGoThroughTheLibraryAndVAGAlwaysPlaysAsOneRate)
{
    uint32_t sample = 0;
    ASSERT_TRUE(device.CreateSampleFromMemory(sample, WaveFile(Tone(441, 11025), 22050), false, 0, 0));
    EXPECT_NEAR(device.GetSampleLength(sample), 0.5, 1e-6);

    std::vector<uint8_t> vag(64 + 16 * 3);
    std::memcpy(vag.data(), "VAGp", 4);
    vag[16 + 3] = 0x1F; // a header rate of 8000 Hz, which is not believed
    vag[64 + 2] = 0x17;
    ASSERT_TRUE(device.CreateSampleFromMemory(sample, vag, false, 0, 0));
    EXPECT_NEAR(device.GetSampleLength(sample), 3 * 28 / 44100.0, 1e-6);

    const uint8_t mp3[] = {0xFF, 0xFB, 0x90, 0x64, 0, 0, 0, 0};
    EXPECT_FALSE(device.CreateSampleFromMemory(sample, mp3, false, 0, 0));
    EXPECT_EQ(sample, 0u);
    const int16_t pcm[] = {0, 1, 2, 3};
    EXPECT_FALSE(device.CreateSampleFromMemory(sample, AsBytes(pcm), true, 1, 0));
    EXPECT_EQ(log.Problems(),
              LogCapture::Lines({"MP3 files not supported anymore. Use OGG Vorbis instead.",
                                 "SND Driver Error : Unsupported file type.", "SND Driver Error : AL_INVALID_VALUE"}));

    // A setter's error is not left for the next file to trip over.
    const int32_t channel = device.PlaySound(sample == 0 ? 1 : sample, -1, false, 0, nullptr, -1, -1, 0);
    device.SetChannelVolume(channel, -4);
    EXPECT_TRUE(device.CreateSampleFromMemory(sample, WaveFile(Tone(441, 100), 22050), false, 0, 0));
}

// The library reads these fields without looking for the end of the image.
TEST_F(OpenALTest, ImagesWhoseChunksOrHeaderRunPastTheirEndAreRefused)
{
    const std::vector<int16_t> tone = Tone(441, 100);
    const std::span<const uint8_t> samples = AsBytes(tone);
    const ByteBuilder format = std::move(ByteBuilder().Text("fmt ").U32(16).U16(1, 1).U32(22050, 44100).U16(2, 16));
    const auto wave = [](const ByteBuilder& chunks) {
        return ByteBuilder().Text("RIFF").U32(4 + chunks.Size()).Text("WAVE").Raw(chunks).Get();
    };
    const std::pair<Bytes, bool> cases[] = {
        // A note of three bytes and its pad byte before the format.
        {wave(ByteBuilder()
                  .Text("note")
                  .U32(3)
                  .U8(1, 2, 3, 0)
                  .Raw(format)
                  .Text("data")
                  .U32(samples.size())
                  .Raw(samples)),
         true},
        {wave(ByteBuilder().Raw(format).Text("data").U32(samples.size() + 1).Raw(samples)), false},
        {wave(ByteBuilder().Raw(format).Text("data").U32(0xFFFFFFF0).Raw(samples)), false},
        {wave(ByteBuilder().Text("fmt ").U32(16).U16(1, 1)), false},
        {wave(ByteBuilder().Raw(format)), false},
        {wave(ByteBuilder().Text("note").U32(0xFFFFFFFF).Raw(format).Text("data").U32(0)), false},
        // AU images, whose fields are big-endian: 16-bit samples after the header; a header cut after its first field.
        {ByteBuilder()
             .Text(".snd")
             .U8(0, 0, 0, 24, 0, 0, 0, 4, 0, 0, 0, 3, 0, 0, 0x1F, 0x40, 0, 0, 0, 1, 1, 2, 3, 4)
             .Get(),
         true},
        {ByteBuilder().Text(".snd").U8(0, 0, 0, 24).Get(), false},
    };
    for (const auto& [file, whole] : cases) {
        // Exactly as long as the file, so that a read past its end is caught.
        const std::unique_ptr<uint8_t[]> image(new uint8_t[file.size()]);
        std::memcpy(image.get(), file.data(), file.size());
        uint32_t sample = 0;
        log.Clear();
        EXPECT_EQ(device.CreateSampleFromMemory(sample, {image.get(), file.size()}, false, 0, 0), whole) << file.size();
        if (!whole) {
            EXPECT_EQ(log.Problems(),
                      LogCapture::Lines({"SND Driver Error : The sound data was corrupt or truncated."}));
        }
    }
}

// Through the system's default device, as a player opens it: one shut down while suspended, as a paused game is,
// leaves the next one free to start.
TEST(OpenALDeviceTest, StartsAgainAfterAShutdownWhileSuspended)
{
    LogCapture log;
    {
        SNDDevice first;
        ASSERT_TRUE(first.Init());
        first.Suspend(true);
        ASSERT_TRUE(first.IsSuspended());
        EXPECT_TRUE(first.Shutdown());
    }
    SNDDevice next;
    EXPECT_TRUE(next.Init());
    EXPECT_THAT(log.Problems(), testing::IsEmpty());
}

// A second device finds the sound library taken by the first, and fails to start without taking anything from it.
TEST(OpenALDeviceTest, ASecondDeviceThatCannotStartLeavesTheFirstPlaying)
{
    LogCapture log;
    SNDDevice first;
    ASSERT_TRUE(first.Init());
    ALCcontext* const context = alcGetCurrentContext();
    {
        SNDDevice second;
        EXPECT_FALSE(second.Init());
    }
    // With the library's own reason, which is ALUT's for a second initialisation.
    EXPECT_EQ(log.Problems(), LogCapture::Lines({std::string("OpenAL could not be initialized: ") +
                                                 alutGetErrorString(ALUT_ERROR_INVALID_OPERATION) +
                                                 ". The game plays without sound."}));
    EXPECT_EQ(alcGetCurrentContext(), context);

    // A sound file image goes through the library, which must still be there for the first device.
    const std::vector<int16_t> tone = Tone(441, 100);
    const Bytes wave = ByteBuilder()
                           .Text("RIFF")
                           .U32(36 + AsBytes(tone).size())
                           .Text("WAVEfmt ")
                           .U32(16)
                           .U16(1, 1)
                           .U32(22050, 44100)
                           .U16(2, 16)
                           .Text("data")
                           .U32(AsBytes(tone).size())
                           .Raw(AsBytes(tone))
                           .Get();
    log.Clear();
    uint32_t sample = 0;
    EXPECT_TRUE(first.CreateSampleFromMemory(sample, wave, false, 0, 0));
    EXPECT_GE(first.PlaySound(sample, 1, false, 0, nullptr, 0, 1, 0), 8);
    EXPECT_THAT(log.Problems(), testing::IsEmpty());
    EXPECT_TRUE(first.Shutdown());
}

} // namespace
} // namespace Corvane::Testing
