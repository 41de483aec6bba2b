// The channels of a HUD's sounds on a sound device whose back end the test plays.
#include "EngineCore/HighLevel/HUD/HUDSounds.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#include <gtest/gtest.h>

#include <map>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

// Channels that play until the test ends them, on the lowest free channel.
class TestBackend final : public SNDBackend {
public:
    struct Channel {
        uint32_t sample = 0;
        float gain = 0;
        bool loop = false;
        bool paused = false;
    };

    int32_t PlaySound(const SNDPlayback& playback) override
    {
        for (int32_t channel = kStreamCount; channel < int32_t(kChannelCount); ++channel) {
            if (!channels->contains(channel)) {
                (*channels)[channel] = {playback.sample, playback.gain, playback.loop};
                return channel;
            }
        }
        return -1;
    }
    bool StopChannel(int32_t channel) override { return channels->erase(channel) != 0; }
    void PauseChannel(int32_t channel, bool pause) override { Find(channel).paused = pause; }
    bool IsChannelPaused(int32_t channel) override { return channels->contains(channel) && Find(channel).paused; }
    bool IsChannelPlaying(int32_t channel) override { return channels->contains(channel); }
    void SetChannelGain(int32_t channel, float gain) override { Find(channel).gain = gain; }
    void SetChannelLooping(int32_t channel, bool loop) override { Find(channel).loop = loop; }

    Channel& Find(int32_t channel) { return (*channels)[channel]; }
    std::map<int32_t, Channel>* channels = nullptr;
};

class HUDSoundsTest : public testing::Test {
protected:
    HUDSoundsTest()
    {
        Owned<TestBackend> backend = MakeOwned<TestBackend>();
        backend->channels = &channels;
        EXPECT_TRUE(device.Init(std::move(backend)));
    }
    ~HUDSoundsTest() override { device.Shutdown(); }

    std::map<int32_t, TestBackend::Channel> channels;
    SNDDevice device;
    HUDSounds sounds;
};

TEST_F(HUDSoundsTest, ASoundPlaysOnceUntilItEndsAndResumesWithTheNewVolume)
{
    sounds.Play(device, 3, 30, 0.5f, false);
    sounds.Play(device, 3, 30, 0.9f, true);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels.begin()->second.gain, 0.5f);
    EXPECT_EQ(sounds.GetEntryCount(), 1u);
    EXPECT_FALSE(sounds.IsPlaying(device, 2));

    sounds.Pause(device, 3, true);
    EXPECT_TRUE(sounds.IsPlaying(device, 3));
    EXPECT_TRUE(sounds.IsPaused(device, 3));
    sounds.Play(device, 3, 30, 0.25f, true);
    EXPECT_FALSE(sounds.IsPaused(device, 3));
    EXPECT_EQ(channels.begin()->second.gain, 0.25f);
    EXPECT_TRUE(channels.begin()->second.loop);

    // Once it has ended and the update has seen it, playing it starts it anew.
    channels.clear();
    sounds.ForgetEnded(device);
    EXPECT_FALSE(sounds.IsPlaying(device, 3));
    sounds.Play(device, 3, 30, -1.0f, false);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_EQ(channels.begin()->second.gain, 0.0f);
    sounds.Stop(device, 3);
    EXPECT_TRUE(channels.empty());
    EXPECT_FALSE(sounds.IsPlaying(device, 3));
}

TEST_F(HUDSoundsTest, AChannelThatAnotherSoundTookIsNoLongerThisSounds)
{
    sounds.Play(device, 0, 10, 1.0f, false);
    const int32_t first = channels.begin()->first;
    // It ends, and before any update another sound of the device takes its channel.
    channels.clear();
    ASSERT_EQ(device.PlaySound(99, 1.0f, true, 0.5f, nullptr, 0, 1, 0), first);
    EXPECT_FALSE(sounds.IsPlaying(device, 0));
    sounds.Stop(device, 0);
    sounds.SetVolume(device, 0, 0.1f);
    sounds.Pause(device, 0, true);
    EXPECT_EQ(channels.at(first).gain, 1.0f);
    EXPECT_FALSE(channels.at(first).paused);
    sounds.StopAll(device);
    EXPECT_EQ(channels.size(), 1u);
    EXPECT_EQ(sounds.GetEntryCount(), 0u);

    // Playing it again starts it on a channel of its own.
    sounds.Play(device, 0, 10, 1.0f, false);
    EXPECT_EQ(channels.size(), 2u);
    EXPECT_TRUE(sounds.IsPlaying(device, 0));
}

// A bank may give its sounds any indices: the largest takes no more room than the first.
TEST_F(HUDSoundsTest, TheLargestIndexTakesOneEntry)
{
    constexpr uint32_t kLast = 0xFFFFFFFE;
    sounds.Play(device, kLast, 10, 1.0f, false);
    sounds.Pause(device, kLast - 1, true);
    sounds.SetVolume(device, kLast - 2, 0.5f);
    sounds.Stop(device, kLast - 3);
    EXPECT_EQ(sounds.GetEntryCount(), 1u);
    EXPECT_TRUE(sounds.IsPlaying(device, kLast));
    sounds.Stop(device, kLast);
    EXPECT_EQ(sounds.GetEntryCount(), 0u);
    EXPECT_TRUE(channels.empty());
}

} // namespace
} // namespace Corvane::Testing
