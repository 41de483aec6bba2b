#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Sound/SoundFixture.h"

namespace Corvane::Testing {
namespace {

// `o` is an object that plays the bank "Tones" (see SoundFixture).
class SoundPackageTest : public SoundFixture {
protected:
    SoundPackageTest()
    {
        WriteTones();
        EXPECT_EQ(On("show(object.setSoundBank(o, 'Missing'), object.setSoundBank(o, 'Tones'))"), "false,true");
    }

    std::string On(std::string_view code) { return Run("local o = get('o') " + std::string(code)); }

    Object& object = AddTagged("o");
};

TEST_F(SoundPackageTest, PlaysPausesResumesAndStopsWhatIsHeard)
{
    EXPECT_EQ(On("sound.play(o, 0, 1, true, 0) sound.play(o, 0, 0.1, true, 0)"
                 "show(sound.isPlaying(o, 0), sound.isPaused(o, 0))"),
              "true,false");
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f) << "playing a playing sound changes nothing";
    EXPECT_EQ(On("sound.pause(o, 0) show(sound.isPlaying(o, 0), sound.isPaused(o, 0))"), "true,true");
    EXPECT_LT(Loudness(), 0.001f);
    On("sound.play(o, 0, 0.5, true, 0)");
    EXPECT_NEAR(Loudness(), 0.25f, 0.002f) << "resumed with its new volume";
    On("sound.setVolume(o, 0, 0.2) sound.pause(o, 0) sound.resume(o, 0)");
    EXPECT_NEAR(Loudness(), 0.1f, 0.002f);
    EXPECT_EQ(On("sound.stop(o, 0) show(sound.isPlaying(o, 0), sound.getPlaybackProgress(o, 0))"), "false,0");
    EXPECT_LT(Loudness(), 0.001f);

    EXPECT_EQ(On("sound.play(o, 3, 1, true, 0) show(sound.isPlaying(o, 3), sound.getName(o, 3), sound.getName(o, 2))"),
              "false,,Hum");
    EXPECT_LT(Loudness(), 0.001f) << "3 is the bank's slot count";
    EXPECT_EQ(On("sound.play(nil, 0, 1, true, 0) show(sound.isPlaying(nil, 0), sound.getName(nil, 0))"), "false,");
}

TEST_F(SoundPackageTest, AOnceOnlySoundEndsAndItsSlotIsFreeAfterTheNextFrame)
{
    EXPECT_EQ(On("sound.playSound(o, 1) sound.setPitch(o, 1, 0) show(sound.isPlaying(o, 1))"), "true");
    Mix(kMixRate / 10);
    // At a 32nd of its pitch a tenth of a second of sound has played a 32nd of its length.
    EXPECT_EQ(On("show(sound.getPlaybackProgress(o, 1))"), "0.031");
    On("sound.setPitch(o, 1, 1) sound.setPlaybackProgress(o, 1, 0.5)");
    EXPECT_EQ(On("show(sound.getPlaybackProgress(o, 1))"), "0.5");
    On("sound.setPlaybackProgress(o, 1, -3)");
    EXPECT_EQ(On("show(sound.getPlaybackProgress(o, 1))"), "0");
    Mix(kMixRate / 5);
    EXPECT_EQ(On("show(sound.isPlaying(o, 1))"), "false");
    Step();
    EXPECT_EQ(On("show(sound.isPlaying(o, 1), sound.getPlaybackProgress(o, 1))"), "false,0");
    On("sound.play(o, 1, 1, false, 0)");
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f) << "played anew";
}

TEST_F(SoundPackageTest, SpatialisedSoundsFallOffFromTheObject)
{
    EXPECT_EQ(On("show(sound.isSpatializationEnabled(o), sound.getSpatializationRolloffFactor(o),"
                 "sound.getSpatializationReferenceDistance(o))"),
              "false,1,1");
    On("object.setTranslation(o, 0, 0, -4, G) sound.play(o, 0, 1, true, 0)");
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f) << "not spatialised, so at the listener";
    On("sound.stop(o, 0) sound.enableSpatialization(o, true) sound.setSpatializationRolloffFactor(o, 2)"
       "sound.setSpatializationReferenceDistance(o, 2) sound.play(o, 0, 1, true, 0)");
    EXPECT_EQ(On("show(sound.isSpatializationEnabled(o), sound.getSpatializationRolloffFactor(o),"
                 "sound.getSpatializationReferenceDistance(o))"),
              "true,2,2");
    // 2 / (2 + 2 (4 - 2)) of the sound reaches the listener.
    EXPECT_NEAR(Loudness(), 0.5f / 3, 0.002f);
    // Objects that moved are brought up to date before they are drawn.
    On("object.setTranslation(o, 0, 0, -2, G)");
    object.Update(false);
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f) << "it follows its object";
    On("sound.enableSpatialization(o, false) object.setTranslation(o, 0, 0, -10, G)");
    object.Update(false);
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f) << "playing channels are not moved once spatialisation is off";
}

} // namespace
} // namespace Corvane::Testing
