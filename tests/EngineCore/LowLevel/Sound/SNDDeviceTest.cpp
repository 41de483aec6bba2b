#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAre;

// Records what reaches it, and has an audio session unless told otherwise.
class FakeBackend final : public SNDBackend {
public:
    explicit FakeBackend(std::vector<std::string>& calls, bool session = true) : m_calls(calls), m_session(session) {}

    bool Init(SNDCapabilities& capabilities) override
    {
        capabilities.audioSessionReady = m_session;
        return true;
    }
    void Shutdown() override { m_calls.push_back("shutdown"); }
    void Suspend(bool suspend) override { m_calls.push_back(suspend ? "suspend" : "resume"); }
    void SetListenerGain(float gain) override { m_calls.push_back("gain " + std::to_string(gain).substr(0, 4)); }
    void FreeSample(uint32_t sample) override { m_calls.push_back("free " + std::to_string(sample)); }
    void CloseStream(uint32_t stream) override { m_calls.push_back("close " + std::to_string(stream)); }
    bool StopChannel(int32_t channel) override
    {
        m_calls.push_back("stop " + std::to_string(channel));
        return true;
    }
    void StopAllChannels() override { m_calls.push_back("stop all"); }
    void PauseChannel(int32_t channel, bool) override { m_calls.push_back("pause " + std::to_string(channel)); }
    bool IsChannelPlaying(int32_t) override { return true; }

private:
    std::vector<std::string>& m_calls;
    bool m_session;
};

class SNDDeviceTest : public testing::Test {
protected:
    void Start(bool session = true)
    {
        ASSERT_TRUE(device.Init(MakeOwned<FakeBackend>({}, calls, session)));
        calls.clear();
    }

    LogCapture log;
    std::vector<std::string> calls;
    SNDDevice device;
};

TEST_F(SNDDeviceTest, OnlyTheSilentKindStartsWithoutALibrary)
{
    device.SetBackendKind(SNDDevice::kBackendSilent);
    ASSERT_TRUE(device.Init());
    uint32_t sample = 7;
    const uint8_t pcm[4] = {};
    EXPECT_FALSE(device.CreateSampleFromMemory(sample, pcm, true, 1, 44100));
    EXPECT_EQ(sample, 0u);
    EXPECT_EQ(device.PlaySound(1, 1, false, 0, nullptr, 0, 1, 0), -1);
    EXPECT_FALSE(device.IsChannelPlaying(8));
    EXPECT_TRUE(device.Shutdown());

    for (uint32_t kind : {3u, 4u, 9u, 10u, 0u}) {
        SNDDevice other;
        other.SetBackendKind(kind);
        EXPECT_FALSE(other.Init()) << kind;
        EXPECT_FALSE(other.IsInitialized());
    }
}

TEST_F(SNDDeviceTest, ClampsVolumesAndPicksMicrophoneRates)
{
    device.SetMasterVolume(0.2f);
    EXPECT_EQ(device.GetMasterVolume(), 0.5f) << "refused before the start";
    Start();
    device.SetMasterVolume(1.7f);
    EXPECT_EQ(device.GetMasterVolume(), 1.0f);
    device.SetMasterVolume(-1);
    EXPECT_EQ(device.GetMasterVolume(), 0.0f);
    device.SetMusicVolumeFactor(3);
    device.SetSoundVolumeFactor(-2);
    EXPECT_EQ(device.GetMusicVolumeFactor(), 1.0f);
    EXPECT_EQ(device.GetSoundVolumeFactor(), 0.0f);
    EXPECT_THAT(calls, ElementsAre("gain 1.00", "gain 0.00"));

    const std::pair<uint32_t, uint32_t> rates[] = {{16000, 11025}, {44100, 44100}, {96000, 44100}, {22050, 22050},
                                                   {8000, 8000},   {7999, 5000},   {0, 5000}};
    for (const auto& [asked, taken] : rates) {
        device.SetMicrophoneRate(asked);
        EXPECT_EQ(device.GetMicrophoneRate(), taken) << asked;
    }
    device.SetSpectrumWidth(1000);
    EXPECT_EQ(device.GetSpectrumWidth(), 256u);
}

TEST_F(SNDDeviceTest, WhileSuspendedOnlyWhatLetsGoStillActs)
{
    Start();
    device.Suspend(true);
    device.Suspend(true);
    EXPECT_TRUE(device.IsSuspended());
    device.SetMasterVolume(0.3f);
    device.PauseChannel(9, true);
    EXPECT_FALSE(device.IsChannelPlaying(9));
    device.FreeSample(4);
    device.CloseStream(2);
    EXPECT_TRUE(device.StopChannel(9));
    device.StopAllActivity();
    device.Suspend(false);
    device.Mute(true);
    EXPECT_THAT(calls, ElementsAre("suspend", "free 4", "close 2", "stop 9", "stop all", "resume", "gain 0.00"));
    EXPECT_EQ(std::ranges::count(log.Messages(), std::string("Audio device suspended")), 1);
    EXPECT_TRUE(device.IsChannelPlaying(9));
    EXPECT_FALSE(device.IsChannelPlaying(-1));
}

TEST_F(SNDDeviceTest, ABackEndWithoutAnAudioSessionIsNeverSuspended)
{
    Start(false);
    device.Suspend(true);
    EXPECT_FALSE(device.IsSuspended());
    EXPECT_TRUE(calls.empty());
}

TEST_F(SNDDeviceTest, ShutsDownOnceAndOnlyWhenStarted)
{
    EXPECT_TRUE(device.Shutdown());
    Start();
    EXPECT_TRUE(device.Shutdown());
    EXPECT_TRUE(device.Shutdown());
    EXPECT_THAT(calls, ElementsAre("shutdown"));
    EXPECT_FALSE(device.IsInitialized());
}

} // namespace
} // namespace Corvane::Testing
