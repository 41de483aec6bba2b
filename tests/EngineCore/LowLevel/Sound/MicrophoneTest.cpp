#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Sound/SNDContext.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "support/InjectedMicrophone.h"
#include "support/LogCapture.h"
#include "support/SoundTesting.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <complex>
#include <map>
#include <numbers>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

constexpr uint32_t kRate = 11025;

// A cosine of so many samples whose period divides them `cycles` times, so that it is centred on a bin.
std::vector<int16_t> Cosine(size_t count, size_t cycles, double amplitude, double phase = 0)
{
    std::vector<int16_t> samples(count);
    for (size_t i = 0; i < count; ++i)
        samples[i] = int16_t(std::lround(amplitude * std::cos(2 * M_PI * double(cycles * i) / double(count) + phase)));
    return samples;
}

struct Decoded {
    long rate = 0;
    int channels = 0;
    std::string encoder;
    std::vector<int16_t> samples;
};

// What vorbisfile reads from the file.
Decoded ReadWithVorbisfile(const std::filesystem::path& path)
{
    Decoded decoded;
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0)
        return decoded;
    decoded.rate = ov_info(&file, -1)->rate;
    decoded.channels = ov_info(&file, -1)->channels;
    if (const char* tag = vorbis_comment_query(ov_comment(&file, -1), "ENCODER", 0))
        decoded.encoder = tag;
    char chunk[4096];
    for (int link;;) {
        const long got = ov_read(&file, chunk, sizeof chunk, 0, 2, 1, &link);
        if (got == OV_HOLE)
            continue;
        if (got <= 0)
            break;
        const auto* samples = reinterpret_cast<const int16_t*>(chunk);
        decoded.samples.insert(decoded.samples.end(), samples, samples + got / 2);
    }
    ov_clear(&file);
    return decoded;
}

// The frequency whose bin is the strongest, by the direct sum over the range that it can be in.
double Pitch(std::span<const int16_t> samples, double rate, double from, double to)
{
    double best = 0, pitch = 0;
    for (double hertz = from; hertz <= to; hertz += 0.5) {
        std::complex<double> sum;
        for (size_t i = 0; i < samples.size(); ++i)
            sum += double(samples[i]) * std::polar(1.0, -2 * M_PI * hertz * double(i) / rate);
        if (std::abs(sum) > best)
            best = std::abs(sum), pitch = hertz;
    }
    return pitch;
}

class MicrophoneTest : public testing::Test {
protected:
    explicit MicrophoneTest(bool microphone = true)
    {
        device.UseLoopbackOutput(kMixRate);
        if (microphone) {
            Owned<InjectedMicrophone> input = MakeOwned<InjectedMicrophone>();
            this->microphone = input.get();
            device.UseCaptureInput(std::move(input));
        }
        EXPECT_TRUE(device.Init());
        SNDContext::Get().receiveCacheFile = SNDContext::ReceiveFileHook(
            [](std::string_view name, const Buffer& bytes, void* files) {
                (*static_cast<std::map<std::string, Bytes>*>(files))[std::string(name)] =
                    Bytes(bytes.GetData(), bytes.GetData() + bytes.GetSize());
                return true;
            },
            &published);
    }
    ~MicrophoneTest() override { SNDContext::Get().receiveCacheFile = {}; }

    // As the platform would deliver it over the frames.
    void Capture(std::span<const int16_t> samples)
    {
        for (size_t at = 0; at < samples.size(); at += 4096) {
            ASSERT_TRUE(microphone->Inject(samples.subspan(at, std::min<size_t>(4096, samples.size() - at))));
            device.Update({});
        }
    }

    Decoded ReadPublished(const std::string& name)
    {
        const auto found = published.find(name);
        if (found == published.end())
            return {};
        WriteBytes(folder.Path() / name, found->second);
        return ReadWithVorbisfile(folder.Path() / name);
    }

    LogCapture log;
    TemporaryFolder folder;
    std::map<std::string, Bytes> published;
    InjectedMicrophone* microphone = nullptr; // the device's
    SNDDevice device;
};

// The rate is that of the capture: one asked for later applies to the next start of the microphone.
TEST_F(MicrophoneTest, AnInjectedSineIsRecordedToAFileThatVorbisfileReadsAtTheRightRateAndPitch)
{
    ASSERT_TRUE(device.GetCapabilities().capture);
    ASSERT_TRUE(device.EnableMicrophone(true));
    EXPECT_EQ(microphone->GetRate(), kRate);
    device.SetMicrophoneRate(44100);
    ASSERT_TRUE(device.StartRecordingAsMusic("Voice"));
    EXPECT_FALSE(device.StartRecordingAsMusic("Other")) << "one at a time";
    Capture(Tone(440, kRate, 0.25, kRate)); // a second, at a quarter of full scale
    device.StopRecording();

    ASSERT_THAT(published, testing::SizeIs(1));
    const Decoded file = ReadPublished("Voice.mus");
    EXPECT_EQ(file.rate, long(kRate));
    EXPECT_EQ(file.channels, 1);
    EXPECT_EQ(file.encoder, "Ormel/Quill3D");
    ASSERT_NEAR(double(file.samples.size()), kRate, 1200);
    const std::span<const int16_t> middle = std::span(file.samples).subspan(2000, 4096);
    EXPECT_NEAR(Pitch(middle, kRate, 400, 480), 440, 1.0);
    int32_t peak = 0;
    for (const int16_t sample : middle)
        peak = std::max(peak, std::abs(int32_t{sample}));
    EXPECT_GT(peak, 29000) << "brought to full scale";
}

TEST_F(MicrophoneTest, NothingCapturedPublishesNothingAndSwitchingOffEndsTheRecordingFirst)
{
    ASSERT_TRUE(device.StartRecordingAsMusic("Empty"));
    device.StopRecording();
    EXPECT_TRUE(published.empty());

    ASSERT_TRUE(device.EnableMicrophone(true));
    ASSERT_TRUE(device.StartRecordingAsMusic("Short"));
    Capture(Tone(300, 4000, 0.5, kRate));
    EXPECT_TRUE(device.EnableMicrophone(false));
    EXPECT_FALSE(device.IsRecording());
    EXPECT_EQ(ReadPublished("Short.mus").rate, long(kRate));
    EXPECT_FALSE(microphone->Inject(Tone(300, 10, 0.5, kRate))) << "capture stopped";
    EXPECT_FALSE(device.EnableMicrophone(false)) << "nothing to stop";
}

// As while the device is suspended: nothing takes the captured packets, and those that do not fit are dropped.
TEST_F(MicrophoneTest, PacketsBeyondWhatTheFramesTakeAreDropped)
{
    ASSERT_TRUE(device.EnableMicrophone(true));
    ASSERT_TRUE(device.StartRecordingAsMusic("Long"));
    ASSERT_TRUE(microphone->Inject(Tone(300, 40 * 2048, 0.5, kRate)));
    device.Update({});
    device.StopRecording();
    EXPECT_EQ(ReadPublished("Long.mus").samples.size(), 32u * 2048);
}

TEST_F(MicrophoneTest, ABlockIsAnalysedIntoAnActivityLevelAndBandsOfTheRealParts)
{
    ASSERT_TRUE(device.EnableMicrophone(true));
    device.ReceiveMicrophoneData(AsBytes(Cosine(512, 20, 1000)));
    EXPECT_FLOAT_EQ(device.GetMicrophoneActivityLevel(), 1000.0f / 32768);
    EXPECT_EQ(device.GetSpectrumLevel(19), 0.0f) << "no analyser yet";

    ASSERT_TRUE(device.EnableSpectrumAnalyzer(true));
    // A cosine over the first points of a block, centred on a bin.
    const struct {
        size_t count, points, cycles, width;
        double amplitude, phase;
        uint32_t band;
        float level;
    } cases[] = {
        // With 256 bands each bin is a band, and the lowest is dropped. 1000 samples give 512 points.
        {512, 512, 20, 256, 1000, 0, 19, 1000.0f / 255},
        {1000, 1000, 0, 256, 1000, 0, 0, 0},
        // With one band of 1024 points the lowest 257 bins are dropped; the band is the loudest of the rest.
        {5000, 1024, 300, 1, 2000, 0, 0, 2000.0f / 255},
        {1024, 1024, 100, 1, 2000, 0, 0, 0},
        // A real part that is negative counts for nothing.
        {512, 512, 20, 256, 1000, M_PI, 19, 0},
    };
    for (const auto& [count, points, cycles, width, amplitude, phase, band, level] : cases) {
        device.SetSpectrumWidth(uint32_t(width));
        std::vector<int16_t> block = Cosine(points, cycles, amplitude, phase);
        block.resize(count, 0);
        device.ReceiveMicrophoneData(AsBytes(block));
        EXPECT_NEAR(device.GetSpectrumLevel(band), level, 0.01f) << count << " " << cycles;
        for (uint32_t other = 0; other < width; ++other) {
            if (other != band) {
                ASSERT_NEAR(device.GetSpectrumLevel(other), 0.0f, 0.01f) << count << " " << other;
            }
        }
    }

    device.ReceiveMicrophoneData(AsBytes(std::vector<int16_t>(100, 0)));
    EXPECT_EQ(device.GetMicrophoneActivityLevel(), 0.0f);
    EXPECT_NEAR(device.GetSpectrumLevel(0), 0.0f, 0.01f) << "a short block leaves the bands as they were";
}

// The converter thread encodes while the main thread captures and takes the voice.
using MicrophoneThreads = MicrophoneTest;

TEST_F(MicrophoneThreads, ADiffusionSendsVoiceAtTheCaptureRateAndAStreamWithoutACodecIsRefused)
{
    ASSERT_TRUE(device.EnableMicrophone(true));
    device.SetRecordingQuality(0);
    EXPECT_FALSE(device.StartMicrophoneDiffusion());
    EXPECT_FALSE(device.IsRecording());

    device.SetRecordingQuality(0.5f);
    ASSERT_TRUE(device.StartMicrophoneDiffusion());
    EXPECT_TRUE(device.IsDiffusing());
    EXPECT_FALSE(device.StartMicrophoneDiffusion());
    device.SetMicrophoneRate(22050);
    Capture(Tone(440, kRate / 2, 0.5, kRate));

    Bytes voice;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (voice.size() < 2000 && std::chrono::steady_clock::now() < end) {
        {
            const auto lock = device.LockDiffusionBuffer();
            const Buffer& encoded = device.GetDiffusionBuffer();
            voice.insert(voice.end(), encoded.GetData(), encoded.GetData() + encoded.GetSize());
            device.ConsumeDiffusionBuffer();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_GE(voice.size(), 2000u);
    EXPECT_EQ(voice[0], 0x55);
    EXPECT_EQ(device.GetDiffusionRate(), kRate);

    device.StopRecording();
    EXPECT_FALSE(device.IsDiffusing());
    EXPECT_EQ(device.GetConverter().GetStreamCount(), 0u);
}

TEST_F(MicrophoneThreads, ADiffusionStartedFirstTakesTheRateThatTheMicrophoneStartsAt)
{
    device.SetMicrophoneRate(22050);
    ASSERT_TRUE(device.StartMicrophoneDiffusion());
    EXPECT_EQ(device.GetDiffusionRate(), 22050u);
    device.SetMicrophoneRate(8000);
    ASSERT_TRUE(device.EnableMicrophone(true));
    EXPECT_EQ(device.GetDiffusionRate(), 8000u);
    EXPECT_EQ(device.GetConverter().GetStreamCount(), 1u);

    device.StopRecording();
    device.SetMicrophoneRate(11025);
    ASSERT_TRUE(device.EnableMicrophone(true));
    EXPECT_EQ(device.GetConverter().GetStreamCount(), 0u) << "an ended diffusion stays ended";
}

// As when a paused game is stopped: what the game started ends while the device is suspended, and the next game
// starts its own.
TEST_F(MicrophoneThreads, StoppingAllActivityWhileSuspendedEndsTheRecordingTheDiffusionAndTheMicrophone)
{
    ASSERT_TRUE(device.GetCapabilities().audioSessionReady);
    ASSERT_TRUE(device.EnableMicrophone(true));
    ASSERT_TRUE(device.StartRecordingAsMusic("Paused"));
    Capture(Tone(300, 4000, 0.5, kRate));
    device.Suspend(true);
    ASSERT_TRUE(device.IsSuspended());
    EXPECT_FALSE(device.EnableMicrophone(true)) << "starting waits for the resumption";
    device.StopAllActivity();
    EXPECT_FALSE(device.IsRecording());
    EXPECT_FALSE(device.IsMicrophoneEnabled());
    EXPECT_FALSE(microphone->Inject(Tone(300, 10, 0.5, kRate))) << "capture stopped";
    EXPECT_EQ(ReadPublished("Paused.mus").rate, long(kRate));
    device.Suspend(false);

    ASSERT_TRUE(device.StartMicrophoneDiffusion());
    ASSERT_TRUE(device.EnableMicrophone(true));
    device.Suspend(true);
    device.StopAllActivity();
    EXPECT_FALSE(device.IsDiffusing());
    EXPECT_FALSE(device.IsMicrophoneEnabled());
    EXPECT_EQ(device.GetConverter().GetStreamCount(), 0u);
    device.Suspend(false);

    EXPECT_TRUE(device.StartRecordingAsMusic("Next"));
    device.StopRecording();
    EXPECT_TRUE(device.StartMicrophoneDiffusion());
    EXPECT_TRUE(device.EnableMicrophone(true));
}

class NoMicrophoneTest : public MicrophoneTest {
protected:
    NoMicrophoneTest() : MicrophoneTest(false) {}
};

TEST_F(NoMicrophoneTest, WithoutOneTheMicrophoneAndTheAnalyserStayOff)
{
    EXPECT_FALSE(device.GetCapabilities().capture);
    EXPECT_FALSE(device.EnableMicrophone(true));
    EXPECT_FALSE(device.EnableSpectrumAnalyzer(true));
    EXPECT_TRUE(device.EnableSpectrumAnalyzer(false));
}

} // namespace
} // namespace Corvane::Testing
