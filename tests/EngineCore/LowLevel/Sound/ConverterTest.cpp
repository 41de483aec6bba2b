#include "EngineCore/LowLevel/Core/Timer.h"
#include "EngineCore/LowLevel/Sound/SNDConverterThread.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "support/SoundTesting.h"

#include <gmock/gmock.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using Frame = std::pair<int16_t, int16_t>;

constexpr uint16_t kRate = 8000;
constexpr float kCycle = 0.001f;

// Voice that decodes to one value throughout: a header with that predictor and the smallest step, then codes of 0,
// which move the predictor by nothing.
std::vector<uint8_t> Steady(int16_t value, size_t dataBytes)
{
    std::vector<uint8_t> voice;
    for (size_t i = 0; i < dataBytes; ++i) {
        if (i % 256 == 0)
            voice.insert(voice.end(), {0x55, 0, uint8_t(uint16_t(value)), uint8_t(uint16_t(value) >> 8)});
        voice.push_back(0);
    }
    return voice;
}

void Feed(SNDStream& stream, std::span<const uint8_t> voice)
{
    const auto lock = stream.LockInput();
    stream.CompactInput();
    stream.GetInput().AddData(voice);
}

void MakeVoice(SNDStream& stream, uint8_t channels = 1, uint16_t rate = kRate)
{
    stream.SetRoleFlags(SNDStream::kDecode | SNDStream::kMixed);
    stream.SetChannelCount(channels);
    stream.SetSampleRate(rate);
}

// Takes what the mix holds, as the device's stream does, as (left, right) frames.
std::vector<Frame> TakeMix(SNDConverterThread& converter)
{
    const auto lock = converter.GetMix().Lock();
    Buffer& mix = converter.GetMix().GetBuffer();
    std::vector<Frame> frames;
    for (size_t i = 0; i + 4 <= mix.GetSize(); i += 4) {
        const uint8_t* at = mix.GetData() + i;
        frames.emplace_back(int16_t(uint16_t(at[0] | (at[1] << 8))), int16_t(uint16_t(at[2] | (at[3] << 8))));
    }
    mix.Empty();
    return frames;
}

// Records the streams that the device is asked to play.
class StreamBackend final : public SNDBackend {
public:
    explicit StreamBackend(std::vector<SNDStreamSource*>& open) : m_open(open) {}
    bool OpenSourceStream(SNDStreamSource& source) override
    {
        m_open.push_back(&source);
        return true;
    }
    void CloseSourceStream(SNDStreamSource& source) override { std::erase(m_open, &source); }

private:
    std::vector<SNDStreamSource*>& m_open;
};

class ConverterTest : public testing::Test {
protected:
    void Run(int cycles)
    {
        for (int i = 0; i < cycles; ++i)
            converter.RunCycle(kCycle);
    }

    SNDDevice device;
    SNDConverterThread converter{device, SNDConverterThread::Cycles::Caller};
};

TEST_F(ConverterTest, OneVoiceComesOutAlikeOnBothSides)
{
    SNDStream voice;
    MakeVoice(voice);
    Feed(voice, Steady(12000, 2000));
    ASSERT_TRUE(converter.AddStream(voice));
    Run(200);
    const auto frames = TakeMix(converter);
    // At most 0.2 s at 8000 Hz: the decoder starts its clock in the first cycle, and the mix waits for its own.
    EXPECT_GT(frames.size(), 1400u);
    EXPECT_LE(frames.size(), 1600u);
    for (const auto& frame : frames)
        ASSERT_EQ(frame, Frame(12000, 12000));
}

// Hours into a conversation a millisecond still counts as one, for the decoder and for the mix.
TEST_F(ConverterTest, TheClocksKeepTimeLongIntoAConversation)
{
    SNDStream voice;
    MakeVoice(voice);
    Feed(voice, Steady(12000, 20000));
    ASSERT_TRUE(converter.AddStream(voice));
    Run(1);
    converter.RunCycle(5 * 3600.0f); // which no voice keeps up with: both clocks start again from there
    Run(1000);
    const auto frames = TakeMix(converter);
    EXPECT_GT(frames.size(), 7000u);
    EXPECT_LE(frames.size(), 8000u);
}

// It left in the middle of a block: what is left of the block decodes to silence until the next header.
TEST_F(ConverterTest, AVoiceThatComesBackStartsAfresh)
{
    SNDStream voice;
    MakeVoice(voice);
    Feed(voice, Steady(12000, 2000));
    ASSERT_TRUE(converter.AddStream(voice));
    Run(300);
    converter.RemoveStream(voice);
    TakeMix(converter);
    ASSERT_TRUE(converter.AddStream(voice));
    Run(100);
    const auto frames = TakeMix(converter);
    EXPECT_GT(frames.size(), 500u);
    for (const auto& frame : frames)
        ASSERT_TRUE(frame == Frame(12000, 12000) || frame == Frame(0, 0)) << frame.first;
    EXPECT_EQ(frames.back(), Frame(12000, 12000));
}

TEST_F(ConverterTest, VoicesCombineLouderThanEitherAndStopAtFullScale)
{
    const struct {
        int16_t first, second, combined;
    } cases[] = {{16384, 16384, 28672}, {30000, 30000, 32767}, {-20000, -20000, -32768}, {16384, -16384, 4096}};
    for (const auto& [first, second, combined] : cases) {
        SNDStream a, b;
        MakeVoice(a);
        MakeVoice(b);
        Feed(a, Steady(first, 2000));
        Feed(b, Steady(second, 2000));
        ASSERT_TRUE(converter.AddStream(a) && converter.AddStream(b));
        Run(100);
        const auto frames = TakeMix(converter);
        ASSERT_GT(frames.size(), 500u);
        for (const auto& frame : frames)
            ASSERT_EQ(frame, Frame(combined, combined)) << first << " " << second;
        converter.RemoveStream(a);
        converter.RemoveStream(b);
    }
}

TEST_F(ConverterTest, GainsPlaceAVoiceAndSilentOnesAreLeftOut)
{
    SNDStream placed, quiet, muted;
    for (SNDStream* stream : {&placed, &quiet, &muted})
        MakeVoice(*stream);
    placed.SetGains(13107, SNDStream::kUnitGain); // 0.2 on the left
    muted.SetGains(0, 0);
    Feed(placed, Steady(20000, 2000));
    Feed(quiet, Steady(200, 2000)); // below the gate
    Feed(muted, Steady(20000, 2000));
    ASSERT_TRUE(converter.AddStream(placed) && converter.AddStream(quiet) && converter.AddStream(muted));
    Run(100);
    const auto frames = TakeMix(converter);
    ASSERT_GT(frames.size(), 500u);
    for (const auto& frame : frames)
        ASSERT_EQ(frame, Frame(3999, 20000));
}

TEST_F(ConverterTest, FramesOfGatedVoicesAreSilence)
{
    {
        const auto lock = converter.GetMix().Lock();
        const std::vector<uint8_t> stale(8192, 0x5A);
        converter.GetMix().GetBuffer().AddData(stale);
        converter.GetMix().GetBuffer().Empty(); // the storage keeps what it held
    }
    SNDStream quiet;
    MakeVoice(quiet);
    Feed(quiet, Steady(100, 2000));
    ASSERT_TRUE(converter.AddStream(quiet));
    Run(100);
    const auto frames = TakeMix(converter);
    ASSERT_GT(frames.size(), 500u);
    for (const auto& frame : frames)
        ASSERT_EQ(frame, Frame(0, 0));
}

TEST(ConverterStreamsTest, AVoiceThatCannotJoinTheMixPlaysAloneUntilItLeaves)
{
    std::vector<SNDStreamSource*> open;
    SNDDevice device;
    ASSERT_TRUE(device.Init(MakeOwned<StreamBackend>({}, open)));
    SNDConverterThread converter(device, SNDConverterThread::Cycles::Caller);

    SNDStream first, stereo, faster;
    MakeVoice(first);
    MakeVoice(stereo, 2);
    MakeVoice(faster, 1, 2 * kRate);
    ASSERT_TRUE(converter.AddStream(first) && converter.AddStream(stereo) && converter.AddStream(faster));
    EXPECT_THAT(open, testing::ElementsAre(&stereo.GetOutput(), &faster.GetOutput()));
    EXPECT_EQ(stereo.GetRoleFlags() & SNDStream::kMixed, 0u);
    EXPECT_NE(first.GetRoleFlags() & SNDStream::kMixed, 0u);

    converter.RemoveStream(stereo);
    EXPECT_THAT(open, testing::ElementsAre(&faster.GetOutput()));
    device.Shutdown(); // the last stream leaves as it goes, after the device
}

TEST(ConverterStreamsTest, AStreamWithoutACodecIsNotTaken)
{
    SNDDevice device;
    SNDConverterThread converter(device, SNDConverterThread::Cycles::Caller);
    SNDStream microphone, nothing;
    microphone.SetRoleFlags(SNDStream::kEncode);
    microphone.SetChannelCount(1);
    microphone.SetSampleRate(kRate);
    EXPECT_FALSE(converter.AddStream(microphone)); // no quality
    EXPECT_FALSE(converter.AddStream(nothing));
    EXPECT_FALSE(converter.HasStreams());
}

// The worker steps the codecs and mixes while the main thread feeds voices, reads the mix and takes the encoder's
// output, as the network and the sound device do.
TEST(ConverterThreads, MixesWhileVoicesComeAndGoesIdleWhenTheyLeave)
{
    std::vector<SNDStreamSource*> open;
    SNDDevice device;
    ASSERT_TRUE(device.Init(MakeOwned<StreamBackend>({}, open)));
    SNDConverterThread& converter = device.GetConverter();

    SNDStream a, b, microphone;
    MakeVoice(a);
    MakeVoice(b);
    microphone.SetRoleFlags(SNDStream::kEncode);
    microphone.SetChannelCount(1);
    microphone.SetSampleRate(kRate);
    microphone.SetQuality(0.5f);
    const std::vector<int16_t> speech = Tone(300, 800, 0.5, kRate);
    const std::vector<uint8_t> chunk = Steady(16384, 256);

    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(device.AddStream(a) && device.AddStream(b) && device.AddStream(microphone));
        device.Update({});
        EXPECT_THAT(open, testing::ElementsAre(&converter.GetMix()));

        std::vector<Frame> frames;
        size_t encoded = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
        while (std::chrono::steady_clock::now() < end) {
            for (SNDStream* voice : {&a, &b}) {
                voice->SetGains(SNDStream::kUnitGain, SNDStream::kUnitGain);
                Feed(*voice, chunk);
            }
            Feed(microphone, AsBytes(speech));
            {
                const auto lock = microphone.LockOutput();
                encoded += microphone.GetOutput().GetBuffer().GetSize();
                microphone.ConsumeOutput(microphone.GetOutput().GetBuffer().GetSize());
            }
            const auto taken = TakeMix(converter);
            frames.insert(frames.end(), taken.begin(), taken.end());
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        EXPECT_GT(encoded, 0u) << round;
        ASSERT_GT(frames.size(), 1000u) << round;
        size_t both = 0;
        for (const auto& [left, right] : frames) {
            ASSERT_EQ(left, right);
            // One voice before the other has started, or what was left of a block when they went.
            ASSERT_TRUE(left == 28672 || left == 16384 || left == 0) << left;
            both += left == 28672;
        }
        EXPECT_GT(both, frames.size() / 2) << round;

        for (SNDStream* stream : {&a, &b, &microphone})
            device.RemoveStream(*stream);
        EXPECT_FALSE(converter.HasStreams());
        device.Update({});
        EXPECT_TRUE(open.empty());
    }
}

// Time that moves on a step at every reading, so that a cycle which read the clock twice would lose one of them.
class ReadingClock final : public Clock {
public:
    static constexpr double kStep = 1.0 / 64;

    double Now() override { return double(++m_readings) * kStep; }
    void Sleep(double) override {}
    uint64_t GetReadings() const { return m_readings; }

private:
    std::atomic<uint64_t> m_readings = 0;
};

TEST(ConverterThreads, TheCodecsAreGivenAllTheTimeThatPassesBetweenCycles)
{
    ReadingClock clock;
    Clock::Set(&clock);
    SNDDevice device;
    SNDStream voice; // decoded, and not mixed, so that its output stays to be counted
    voice.SetRoleFlags(SNDStream::kDecode);
    voice.SetChannelCount(1);
    voice.SetSampleRate(kRate);
    Feed(voice, Steady(1000, 40000));
    ASSERT_TRUE(device.AddStream(voice));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (clock.GetReadings() < 300 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    uint32_t decoded = 0;
    {
        const auto lock = voice.LockOutput();
        decoded = voice.GetOutput().GetBuffer().GetSize() / 2;
    }
    const double passed = double(clock.GetReadings()) * ReadingClock::kStep;
    device.RemoveStream(voice);
    Clock::Set(nullptr);

    // The first cycle only starts the decoder's clock.
    ASSERT_GE(passed, 300 * ReadingClock::kStep);
    EXPECT_GT(double(decoded) / kRate, 0.95 * passed);
    EXPECT_LE(double(decoded) / kRate, passed);
}

} // namespace
} // namespace Corvane::Testing
