// A HUD's sound bank on the kernel's sound device, heard through a loopback output.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "EngineCore/HighLevel/Sound/SoundFixture.h"

namespace Corvane::Testing {
namespace {

using HUDTreeSoundsTest = SoundFixture;

TEST_F(HUDTreeSoundsTest, TheBanksSoundsPlayAtTheListenerUntilTheBankChanges)
{
    WriteTones();
    HUDTree& tree = *GetUser().GetHUDTree();
    tree.PlaySound(0, 1.0f, true);
    EXPECT_FALSE(tree.IsSoundPlaying(0));
    tree.SetSoundBank(Resource::GetFactory().GetResource<SoundBank>("Tones"));
    tree.PlaySound(0, 1.0f, true);
    tree.PlaySound(7, 1.0f, true);
    EXPECT_TRUE(tree.IsSoundPlaying(0));
    EXPECT_FALSE(tree.IsSoundPlaying(7));
    EXPECT_NEAR(Loudness(), 0.5f, 0.002f);

    tree.PauseSound(0);
    EXPECT_TRUE(tree.IsSoundPaused(0));
    EXPECT_TRUE(tree.IsSoundPlaying(0));
    EXPECT_LT(Loudness(), 0.001f);
    tree.PlaySound(0, 0.5f, true);
    EXPECT_NEAR(Loudness(), 0.25f, 0.002f);

    // A sound that ends by itself is forgotten at the next update.
    tree.PlaySound(1, 1.0f, false);
    Mix(kMixRate / 5);
    EXPECT_TRUE(tree.IsSoundPlaying(1));
    Step();
    EXPECT_FALSE(tree.IsSoundPlaying(1));

    // The same bank again changes nothing; another one, or none, stops them all.
    tree.SetSoundBank(tree.GetSoundBank());
    EXPECT_TRUE(tree.IsSoundPlaying(0));
    tree.SetSoundBank(nullptr);
    EXPECT_FALSE(tree.IsSoundPlaying(0));
    EXPECT_LT(Loudness(), 0.001f);
}

TEST_F(HUDTreeSoundsTest, ActionsPlayAndStopTheTreesSoundsAtVolumesOf255)
{
    WriteTones();
    HUDTree& tree = *GetUser().GetHUDTree();
    tree.SetSoundBank(Resource::GetFactory().GetResource<SoundBank>("Tones"));
    const auto run = [&](HUDCommandType type, std::initializer_list<float> operands) {
        HUDAction& action = *tree.CreateAction();
        action.CommandBegin(type);
        for (const float operand : operands)
            action.CommandPushNumber(operand);
        action.CommandEnd();
        tree.CallAction(&action);
        Step();
    };
    run(HUDCommandType::PlaySoundLoop, {0, 127.5f});
    EXPECT_TRUE(tree.IsSoundPlaying(0));
    EXPECT_NEAR(Loudness(), 0.25f, 0.002f);
    run(HUDCommandType::PauseSound, {0});
    EXPECT_TRUE(tree.IsSoundPaused(0));
    run(HUDCommandType::ResumeSound, {0});
    EXPECT_FALSE(tree.IsSoundPaused(0));
    run(HUDCommandType::StopSound, {0});
    EXPECT_FALSE(tree.IsSoundPlaying(0));
    run(HUDCommandType::PlaySound, {0, -5});
    EXPECT_TRUE(tree.IsSoundPlaying(0));
    EXPECT_LT(Loudness(), 0.001f);
}

} // namespace
} // namespace Corvane::Testing
