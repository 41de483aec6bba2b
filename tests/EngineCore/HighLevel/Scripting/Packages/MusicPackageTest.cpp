#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Sound/SoundFixture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::Testing {
namespace {

// The scene's musics are "Loud", a tone of amplitude 0.6, and "Soft", one of 0.2; "Extra" is of 0.4 and in no list.
class MusicPackageTest : public SoundFixture {
protected:
    MusicPackageTest()
    {
        const std::pair<const char*, double> musics[] = {{"Loud", 0.6}, {"Soft", 0.2}, {"Extra", 0.4}};
        for (const auto& [name, amplitude] : musics)
            WriteMusic(name, Authoring::EncodeOggVorbis(Tone(300, 3 * kMixRate, amplitude)));
        for (const char* name : {"Loud", "Soft"})
            scene->GetSoundManager().AddMusic(Resource::GetFactory().GetResource<SNDMusic>(name));
        Run("music.setVolume(S, 1, 0)");
    }

    // After so many frames of the game. Every mix is of whole periods of the tones, so that all musics start in phase.
    float LoudnessAfter(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            Step();
            Mix(kPeriod * 18);
        }
        return Loudness();
    }

    static constexpr size_t kPeriod = kMixRate / 300;
};

TEST_F(MusicPackageTest, PlaysCrossFadesAndStops)
{
    // A fade of 0 swaps at the next update, and the volume comes with the one after.
    Run("music.play(S, 0, 0)");
    EXPECT_NEAR(LoudnessAfter(2), 0.6f, 0.02f);
    EXPECT_GT(std::stof(Run("show(music.getPlaybackProgress(S))")), 0.0f);

    // The eighth update sets 7/16 of the fade of a second.
    Run("music.play(S, 1, 1)");
    EXPECT_NEAR(LoudnessAfter(8), 0.6f * 9 / 16 + 0.2f * 7 / 16, 0.02f);
    EXPECT_NEAR(LoudnessAfter(10), 0.2f, 0.02f);
    Run("music.play(S, 1, 1)");
    EXPECT_NEAR(LoudnessAfter(1), 0.2f, 0.02f) << "the music that plays goes on";

    Run("music.setVolume(S, 0.5, 0)");
    EXPECT_NEAR(LoudnessAfter(1), 0.1f, 0.01f);
    Run("music.stop(S, 0.5) music.setVolume(S, 1, 0)");
    EXPECT_LT(LoudnessAfter(10), 0.001f);
    EXPECT_EQ(Run("show(music.getPlaybackProgress(S))"), "0");
    Run("music.play(S, -1, 0)");
    EXPECT_NEAR(LoudnessAfter(2), 0.6f, 0.02f) << "index -1 is 0";
    Run("music.play(S, 2, 0)");
    EXPECT_LT(LoudnessAfter(2), 0.001f) << "past the list, silence";
}

TEST_F(MusicPackageTest, GoingBackToTheMusicThatFadesOutKeepsItPlayingOn)
{
    // It grows from 0.1 to 0.7 over its three seconds, so that a start anew is heard.
    std::vector<int16_t> rising = Tone(300, 3 * kMixRate, 1);
    for (size_t i = 0; i < rising.size(); ++i)
        rising[i] = int16_t(rising[i] * (0.1 + 0.6 * double(i) / double(rising.size())));
    WriteMusic("Rising", Authoring::EncodeOggVorbis(rising));

    Run("music.playAdditional(S, 'Rising', 0)");
    const size_t start = mixedFrames;
    // Where it has come to by the end of what was mixed, heard alone.
    const auto expected = [&] { return 0.1f + 0.6f * float(mixedFrames - start) / (3 * kMixRate); };
    LoudnessAfter(2);
    Run("music.play(S, 1, 2)");
    LoudnessAfter(16);
    Run("music.playAdditional(S, 'Rising', 2)");
    const float soon = LoudnessAfter(2);
    EXPECT_NEAR(soon, expected(), 0.02f);
    const float later = LoudnessAfter(8);
    EXPECT_NEAR(later, expected(), 0.02f) << "no fade is left to run out";
}

TEST_F(MusicPackageTest, PlaysMusicsByNameAndKeepsTheRestAsItWas)
{
    EXPECT_EQ(Run("show(music.playAdditional(S, 'Extra', 0))"), "true");
    EXPECT_NEAR(LoudnessAfter(2), 0.4f, 0.02f);
    EXPECT_EQ(Run("show(music.playAdditional(S, 'Nowhere', 0))"), "false");
    EXPECT_NEAR(LoudnessAfter(2), 0.4f, 0.02f);
    EXPECT_EQ(Run("show(music.playAdditional(S, '', 0))"), "true");
    EXPECT_LT(LoudnessAfter(2), 0.001f);

    log.Clear();
    EXPECT_EQ(Run("music.pause(S, 1) music.enableSpectrumAnalyzer(S, true)"
                  "show(music.getSpectrumLevel(S, 3), music.getSpectrumLevel(nil, 3))"),
              "0,0");
    EXPECT_EQ(log.Problems(),
              LogCapture::Lines({"music.pause : not yet implemented",
                                 "music.getSpectrumLevel : argument 1 (hScene) is nil where a handle is read, in "
                                 "[Handler] Run5.onRun (line 1)."}));
}

} // namespace
} // namespace Corvane::Testing
