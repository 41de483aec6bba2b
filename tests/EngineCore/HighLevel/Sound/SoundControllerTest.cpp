#include "EngineCore/HighLevel/Sound/SoundController.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "SoundFixture.h"

namespace Corvane::Testing {
namespace {

class SoundControllerTest : public SoundFixture {
protected:
    SoundController& AddController(Object& object, std::string_view bank = "Tones")
    {
        EXPECT_TRUE(object.CreateSoundController());
        SoundController& controller = *object.GetController<SoundController>();
        controller.SetSoundBank(Resource::GetFactory().GetResource<SoundBank>(bank));
        EXPECT_TRUE(controller.GetSoundBank());
        return controller;
    }

    // A bank with the same short tone at each of its first `count` indices.
    Ref<SoundBank> MakeLoops(uint32_t count)
    {
        WriteSound("Loop", WaveFile(Tone(441, 4410)));
        WriteBank("Loops", {});
        Ref<SoundBank> loops = Resource::GetFactory().GetResource<SoundBank>("Loops");
        for (uint32_t index = 0; index < count; ++index)
            loops->SetSound(index, Resource::GetFactory().GetResource<SNDSound>("Loop"));
        return loops;
    }

    void MoveTo(Object& object, const Vector3& position)
    {
        object.GetTransform().SetTranslation(position, Space::Global);
        object.Update(false);
    }

    bool written = (WriteTones(), true);
    Object& speaker = AddTagged("speaker");
    SoundController& sounds = AddController(speaker);
};

TEST_F(SoundControllerTest, ABanksToneFallsOffWithDistanceAndFollowsItsObject)
{
    MoveTo(speaker, {0, 0, -1});
    sounds.EnableSpatialization(true);
    sounds.PlaySound(0, 1, true, 0);
    Step();
    const float near = Loudness();
    EXPECT_NEAR(near, 0.5f, 0.002f);
    for (const float distance : {3.0f, 5.0f, 1.0f}) {
        MoveTo(speaker, {0, 0, -distance});
        Mix(441);
        EXPECT_NEAR(Loudness() / near, 1 / distance, 0.003f) << distance;
    }
    MoveTo(speaker, {0, 4, 3});
    Mix(441);
    EXPECT_NEAR(Loudness() / near, 0.2f, 0.003f) << "5 away, to one side";

    sounds.StopSound(0);
    sounds.EnableSpatialization(false);
    sounds.PlaySound(0, 0.5f, true, 0);
    EXPECT_NEAR(Loudness(), 0.25f, 0.002f) << "unplaced, at the listener";
}

TEST_F(SoundControllerTest, LoopsFillTheChannelsAndLeaveWithTheirSampleOrTheirOwner)
{
    Ref<SoundBank> loops = MakeLoops(25);
    sounds.SetSoundBank(loops);
    loops = nullptr;
    for (uint32_t index = 0; index < 25; ++index)
        sounds.PlaySound(index, 0.01f, true, 0);
    EXPECT_TRUE(sounds.IsSoundPlaying(23));
    EXPECT_FALSE(sounds.IsSoundPlaying(24)) << "24 channels carry samples";

    SoundController& other = AddController(AddTagged("other"));
    other.PlaySound(0, 1, false, 0);
    EXPECT_FALSE(other.IsSoundPlaying(0));
    sounds.SetSoundBank(nullptr); // the last reference to the bank, and so to its sound
    Step();
    other.PlaySound(0, 1, true, 0);
    EXPECT_TRUE(other.IsSoundPlaying(0)) << "freeing the sample freed its channels";

    speaker.DestroySoundController();
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f);
    other.GetObject().DestroySoundController();
    EXPECT_LT(Loudness(), 0.001f) << "loops stop with their owner";

    SoundController& last = AddController(speaker);
    const Ref<SoundBank> kept = last.GetSoundBank(); // or its sounds would go with the controller
    last.PlaySound(1, 1, false, 0);
    speaker.DestroySoundController();
    EXPECT_NEAR(Peak(Mix(kMixRate / 20)), 0.5f, 0.002f) << "a sound that plays once plays out";
}

TEST_F(SoundControllerTest, PlayingAPlayingIndexChangesNothingAndAPausedOneResumesWithItsNewVolume)
{
    sounds.PlaySound(0, 1, true, 0);
    Mix(441);
    sounds.PlaySound(0, 0.2f, true, 0);
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f);
    sounds.PauseSound(0);
    EXPECT_TRUE(sounds.IsSoundPlaying(0) && sounds.IsSoundPaused(0));
    EXPECT_LT(Loudness(), 0.001f);
    sounds.PlaySound(0, 0.2f, true, 0);
    EXPECT_FALSE(sounds.IsSoundPaused(0));
    EXPECT_NEAR(Loudness(), 0.1f, 0.002f);
    sounds.SetSoundVolume(0, 0.4f);
    EXPECT_NEAR(Loudness(), 0.2f, 0.002f);

    sounds.PlaySound(3, 1, true, 0);
    sounds.PlaySound(4000000000u, 1, true, 0);
    EXPECT_FALSE(sounds.IsSoundPlaying(3) || sounds.IsSoundPlaying(4000000000u)) << "no such sounds";
}

TEST_F(SoundControllerTest, AnEndedSoundIsForgottenAndItsChannelNotTakenForAnother)
{
    sounds.PlaySound(1, 1, false, 0);
    Mix(kMixRate / 5);
    SoundController& other = AddController(AddTagged("other"));
    // The channel search comes round to the same channel after all the others.
    for (int i = 0; i < 23; ++i)
        other.PlaySound(0, 0.01f, true, 0), other.StopSound(0);
    other.PlaySound(0, 1, true, 0);
    EXPECT_FALSE(sounds.IsSoundPlaying(1)) << "the channel plays another's sound now";
    sounds.StopSound(1);
    sounds.SetSoundVolume(1, 0);
    EXPECT_TRUE(other.IsSoundPlaying(0));
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f);
}

TEST_F(SoundControllerTest, ASuspendedDeviceLeavesTheChannelsAsTheyAre)
{
    sounds.PlaySound(0, 1, true, 0);
    device.Suspend(true);
    Step();
    device.Suspend(false);
    EXPECT_TRUE(sounds.IsSoundPlaying(0));
    Step();
    EXPECT_TRUE(sounds.IsSoundPlaying(0));
}

// The owner goes while the audio session is interrupted: its paused sound would never end, and one that plays ends by
// itself once the device is back. Either way, all 24 channels for samples are free afterwards.
TEST_F(SoundControllerTest, AnOwnerThatGoesWhileTheDeviceIsSuspendedFreesItsPausedSoundAndLetsAPlayingOneEnd)
{
    const Ref<SoundBank> loops = MakeLoops(24);
    for (const bool paused : {true, false}) {
        SCOPED_TRACE(paused);
        SoundController& owner = AddController(AddTagged(paused ? "paused" : "playing"));
        const Ref<SoundBank> kept = owner.GetSoundBank();
        owner.PlaySound(1, 1, false, 0);
        if (paused)
            owner.PauseSound(1);
        device.Suspend(true);
        ASSERT_TRUE(device.IsSuspended());
        owner.GetObject().DestroySoundController();
        device.Suspend(false);
        EXPECT_NEAR(Loudness(), paused ? 0.0f : 0.5f, 0.002f);
        Mix(kMixRate / 5);

        SoundController& filler = AddController(AddTagged(paused ? "filler 1" : "filler 2"));
        filler.SetSoundBank(loops);
        for (uint32_t index = 0; index < 24; ++index)
            filler.PlaySound(index, 0.01f, true, 0);
        EXPECT_TRUE(filler.IsSoundPlaying(23));
        filler.GetObject().DestroySoundController();
    }
}

TEST_F(SoundControllerTest, TheRecordKeepsTheBankAndTheSpatialisationSinceVersion42)
{
    const ByteBuilder record = ByteBuilder().Section(ByteBuilder().Str("Tones").U32(2).F32(3, 0.5f));
    record.Save(home / "record");
    for (const uint8_t version : {42, 41}) {
        File file;
        ASSERT_TRUE(file.OpenForLoad(home / "record"));
        SoundController loaded(speaker);
        ASSERT_TRUE(loaded.Load(file, version));
        EXPECT_EQ(loaded.GetSoundBank(), sounds.GetSoundBank());
        EXPECT_EQ(loaded.IsSpatializationEnabled(), version == 42);
        EXPECT_EQ(loaded.GetSpatializationReferenceDistance(), version == 42 ? 3.0f : 1.0f);
        EXPECT_EQ(loaded.GetSpatializationRolloffFactor(), version == 42 ? 0.5f : 1.0f);
        if (version == 42) {
            File saved;
            ASSERT_TRUE(saved.OpenForSave(home / "saved"));
            ASSERT_TRUE(loaded.Save(saved) && saved.Close());
            EXPECT_EQ(ReadBytes(home / "saved"), record.Get());
        }
    }
}

} // namespace
} // namespace Corvane::Testing
