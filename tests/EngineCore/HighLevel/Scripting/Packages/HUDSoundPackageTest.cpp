// The hud package's sounds, heard through a loopback output.
#include "EngineCore/HighLevel/Sound/SoundFixture.h"

namespace Corvane::Testing {
namespace {

class HUDSoundPackageTest : public SoundFixture {
protected:
    HUDSoundPackageTest() { WriteTones(); }

    std::string On(std::string_view code)
    {
        return Run("local H, me = hud, application.getCurrentUser() " + std::string(code));
    }
};

TEST_F(HUDSoundPackageTest, PlaysTheBanksSoundsAtVolumesOf255)
{
    EXPECT_EQ(On("show(H.setSoundBank(me, 'Missing'), H.getSoundBankName(me), H.setSoundBank(me, 'Tones'), "
                 "H.getSoundBankName(me)) H.playSound(me, 0, 510, true) H.playSound(me, 3, 255, true) "
                 "show(H.isSoundPlaying(me, 0), H.isSoundPaused(me, 0), H.isSoundPlaying(me, 3))"),
              "false,,true,Tones true,false,false");
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f);
    On("H.setSoundVolume(me, 0, 127.5)");
    EXPECT_NEAR(Loudness(), 0.25f, 0.002f);
    // Playing a playing sound again changes nothing, not even its volume.
    On("H.playSound(me, 0, 255, true)");
    EXPECT_NEAR(Loudness(), 0.25f, 0.002f);

    EXPECT_EQ(On("H.pauseSound(me, 0) show(H.isSoundPlaying(me, 0), H.isSoundPaused(me, 0))"), "true,true");
    EXPECT_LT(Loudness(), 0.001f);
    // A paused sound resumes at the new volume; a remote user's handle reaches nothing.
    game->CreatePlayer(4)->SetLocal(false);
    On("H.playSound(me, 0, 255, true) H.stopAllSounds(application.getUser(4))");
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f);
    EXPECT_EQ(On("H.stopSound(me, 0) show(H.isSoundPlaying(me, 0), H.getSoundPlaybackProgress(me, 0))"), "false,0");
    EXPECT_LT(Loudness(), 0.001f);

    // The tenth of a second of index 1, half played.
    On("H.playSound(me, 1, 255, false)");
    Mix(kMixRate / 20);
    const float progress = std::stof(On("show(H.getSoundPlaybackProgress(me, 1))"));
    EXPECT_NEAR(progress, 127.5f, 13.0f);
    EXPECT_EQ(On("show(H.setSoundBank(me, ''), H.getSoundBankName(me), H.isSoundPlaying(me, 1))"), "true,,false");
}

} // namespace
} // namespace Corvane::Testing
