#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/SNDMusic.h"
#include "EngineCore/LowLevel/Sound/SNDSound.h"
#include "SoundFixture.h"

namespace Corvane::Testing {
namespace {

class SoundResourcesTest : public SoundFixture {
protected:
    template <class T>
    Ref<T> Load(std::string_view name)
    {
        return Resource::GetFactory().GetResource<T>(name);
    }
};

TEST_F(SoundResourcesTest, AnOggVorbisSoundReachesTheDeviceAsPCMAndOthersAsTheyAre)
{
    WriteSound("Stereo",
               Authoring::EncodeOggVorbis(std::vector<int16_t>(2 * 11025), {.channelCount = 2, .rate = 22050}));
    WriteSound("Wave", WaveFile(Tone(441, 4410), 22050));
    const Ref<SNDSound> stereo = Load<SNDSound>("Stereo"), wave = Load<SNDSound>("Wave");
    ASSERT_TRUE(stereo && wave);
    EXPECT_NEAR(stereo->GetLength(), 0.5, 1e-5);
    EXPECT_NEAR(device.GetSampleLength(stereo->GetSample()), 0.5, 1e-5);
    EXPECT_NEAR(wave->GetLength(), 0.2, 1e-5);
    EXPECT_TRUE(stereo->Save());

    const uint32_t before = wave->GetSample();
    ASSERT_TRUE(wave->Reload());
    EXPECT_EQ(device.GetSampleLength(before == wave->GetSample() ? 0 : before), 0.0f) << "the old sample is freed";
}

TEST_F(SoundResourcesTest, BigSoundFilesLoadAfterAWarning)
{
    for (const size_t size : {SNDSound::kBigFileSize, SNDSound::kBigFileSize + 1}) {
        Bytes file = WaveFile(std::vector<int16_t>((size - 44) / 2));
        file.resize(size);
        const std::string name = "Big" + std::to_string(size);
        WriteSound(name, file);
        log.Clear();
        const Ref<SNDSound> big = Load<SNDSound>(name);
        EXPECT_TRUE(big);
        EXPECT_EQ(log.Contains("Loading a big sound file"), size > SNDSound::kBigFileSize) << size;
    }
}

TEST_F(SoundResourcesTest, WhileTheDeviceHasNotStartedSoundsLoadEmptyAndSayNothing)
{
    WriteSound("Wave", WaveFile(Tone(441, 4410)));
    WriteMusic("Song", Authoring::EncodeOggVorbis(Tone(441, 4410)));
    WriteBank("Bank", {{0, "Wave"}});
    device.Shutdown();
    log.Clear();
    const Ref<SoundBank> bank = Load<SoundBank>("Bank");
    const Ref<SNDMusic> song = Load<SNDMusic>("Song");
    ASSERT_TRUE(bank && song);
    EXPECT_EQ(bank->GetSound(0)->GetSample(), 0u) << "its name is kept for the bank";
    EXPECT_EQ(song->GetStream(), 0u);
    EXPECT_TRUE(log.Problems().empty());
}

TEST_F(SoundResourcesTest, AMusicHoldsAStreamUntilItIsReloadedOrGone)
{
    WriteMusic("Song", Authoring::EncodeOggVorbis(Tone(441, 44100)));
    const Ref<SNDMusic> song = Load<SNDMusic>("Song");
    ASSERT_TRUE(song);
    EXPECT_NE(song->GetStream(), 0u);
    EXPECT_NEAR(song->GetLength(), 1.0, 1e-5);
    EXPECT_EQ(song->GetPlaybackCursor(), 0.0f);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(song->Reload()) << "each load takes the place of the stream before it";

    WriteMusic("Broken", Bytes(100, 0));
    EXPECT_FALSE(Load<SNDMusic>("Broken"));
    SNDMusic unopened;
    EXPECT_EQ(unopened.GetPlaybackCursor(), 0.0f);
}

} // namespace
} // namespace Corvane::Testing
