#include "SceneScriptFixture.h"

#include "EngineCore/HighLevel/Animation/AnimController.h"
#include "support/AnimationFiles.h"

namespace Corvane::Testing {
namespace {

// The walker's bank holds the walk under 0 and the wave under 1. The walk moves its object channel "Self" from
// (0, 0, 0) at key frame 0 to (6, 0, 12) at key frame 60.
class AnimationPackageTest : public SceneScriptFixture {
protected:
    AnimationPackageTest()
    {
        const auto clip = [&](const char* name, int first, int last) {
            WriteAnimationFile(home.Path() / "Resources/AnimClips" / (std::string(name) + ".ani"),
                               R"({"kind": "clip", "version": 4, "channels": [{"name": "Self", "tracks": [
                                   {"type": 1, "curve": 1, "keys": [[)" +
                                   std::to_string(first) + R"(, [0, 0, 0]], [)" + std::to_string(last) +
                                   R"(, [6, 0, 12]]]}]}]})");
        };
        clip("Walk", 0, 60);
        clip("Wave", 15, 45);
        WriteAnimationFile(home.Path() / "Resources/AnimBanks/Bank.anb",
                           R"({"kind": "bank", "version": 2, "clips": [[0, "Walk"], [1, "Wave"]]})");
    }

    std::string OnWalker(const std::string& code) { return Run("local o = get('walker') local A = animation " + code); }

    Object& walker = AddTagged("walker");
};

TEST_F(AnimationPackageTest, EveryRowSetsAndReadsBackItsLayer)
{
    const std::string layer0 =
        "A.getCurrentClip(o, 0), A.getPlaybackSpeed(o, 0), A.getPlaybackLevel(o, 0),"
        "A.getPlaybackKeyFrameBegin(o, 0), A.getPlaybackKeyFrameEnd(o, 0),"
        "A.getPlaybackMode(o, 0), A.getPlaybackCursor(o, 0), A.getSkeletonScale(o, 0),"
        "A.getPlaybackIgnoreNotAnimatedChannels(o, 0), A.getPlaybackIgnoreIfCursorOutOfRange(o, 0)";
    const std::string clips = "A.getClipName(o, 1), A.getClipKeyFrameRangeMin(o, 1), A.getClipKeyFrameRangeMax(o, 1)";
    // Without a controller every getter gives its neutral result.
    EXPECT_EQ(OnWalker("A.setPlaybackSpeed(o, 0, 5) show(" + layer0 + ") show(" + clips + ")"),
              "0,0,0,0,0,0,0,1,false,false ,0,0");
    EXPECT_EQ(OnWalker("show(object.setAnimBank(o, 'Nowhere'), object.setAnimBank(o, 'Bank'),"
                       "object.hasController(o, object.kControllerTypeAnimation))"),
              "false,true,true");
    EXPECT_EQ(OnWalker("show(" + layer0 + ") show(A.getPlaybackLevel(o, 1), " + clips + ")"),
              "0,60,1,0,60,2,0,1,true,true 0,Wave,15,45");

    EXPECT_EQ(OnWalker("A.setPlaybackSpeed(o, 0, -30) A.setPlaybackLevel(o, 0, 1.5) A.setPlaybackLevel(o, 1, -2)"
                       "A.setPlaybackCursor(o, 0, 2) A.setPlaybackKeyFrameBegin(o, 0, 5)"
                       "A.setPlaybackCursor(o, 2, 25) A.setPlaybackKeyFrameEnd(o, 2, 10)"
                       "A.setPlaybackMode(o, 0, 260) A.setSkeletonScale(o, 0, 2.5)"
                       "A.setPlaybackIgnoreNotAnimatedChannels(o, 0, false)"
                       "A.setPlaybackIgnoreIfCursorOutOfRange(o, 0, nil)"
                       "show(" +
                       layer0 + ") show(A.getPlaybackLevel(o, 1), A.getPlaybackCursor(o, 2))"),
              "0,-30,1,5,60,4,5,2.5,false,false 0,10");

    // Layer numbers are bytes, -1 is 0, and a layer past the last reads as nothing and takes nothing.
    EXPECT_EQ(OnWalker("A.setPlaybackSpeed(o, -1, 7) A.setPlaybackCursor(o, 8, 99) A.matchPlaybackCursor(o, 0, 264)"
                       "A.matchPlaybackCursor(o, 3, 2)"
                       "show(A.getPlaybackSpeed(o, 256), A.getPlaybackSpeed(o, 8), A.getSkeletonScale(o, 9),"
                       "     A.getPlaybackCursor(o, 0), A.getPlaybackCursor(o, 3))"),
              "7,0,1,5,10");

    // A new clip restarts the layer over its range, the same one changes nothing; clip getters take bytes too.
    EXPECT_EQ(OnWalker("A.setCurrentClip(o, 0, 1) local a = A.getPlaybackCursor(o, 0)"
                       "A.setPlaybackCursor(o, 0, 20) A.changeClip(o, 0, 1)"
                       "show(a, A.getPlaybackCursor(o, 0), A.getPlaybackKeyFrameEnd(o, 0), A.getClipName(o, 257))"
                       "A.changeClip(o, 0, 257)"
                       "show(A.getCurrentClip(o, 0), A.getPlaybackKeyFrameBegin(o, 0), A.getClipName(o, 2))"),
              "15,20,45,Wave 257,15,");

    EXPECT_EQ(OnWalker("A.setObjectChannel(o, 'Self') A.setObjectChannel(o, nil)"
                       "show(object.setAnimBank(o, ''), object.hasController(o, object.kControllerTypeAnimation),"
                       "     A.kPlaybackModeOnce, A.kPlaybackModeOnceReversed, A.kPlaybackModeLoop,"
                       "     A.kPlaybackModeLoopReversed, A.kPlaybackModeLoopMirrored)"),
              "true,false,0,1,2,3,4");
}

TEST_F(AnimationPackageTest, TheObjectFollowsItsClipAtTheCursorThatTheScriptReads)
{
    EXPECT_EQ(OnWalker("object.setAnimBank(o, 'Bank') A.setObjectChannel(o, 'Self') A.setPlaybackSpeed(o, 0, 96)"
                       "A.setPlaybackMode(o, 0, A.kPlaybackModeLoopMirrored)"),
              "");
    // Six key frames a frame, reflected at 60.
    for (int frame = 0; frame < 14; ++frame) {
        const float cursor = std::stof(OnWalker("show(A.getPlaybackCursor(o, 0))"));
        Step();
        EXPECT_EQ(OnWalker("show(object.getTranslation(o, P))"),
                  OnWalker("show(" + std::to_string(cursor / 10) + ", 0, " + std::to_string(cursor / 5) + ")"))
            << frame;
    }
    EXPECT_EQ(OnWalker("show(A.getPlaybackCursor(o, 0))"), "36");
}

TEST_F(AnimationPackageTest, AnObjectMadeAtRunTimeTakesItsFirstPoseWhenItIsAdded)
{
    Object& object = *game->CreateRuntimeObject(nullptr);
    ASSERT_TRUE(object.CreateAnimController());
    auto& controller = *object.GetController<AnimController>();
    controller.SetAnimBank(Resource::GetFactory().GetResource<AnimBank>("Bank"));
    controller.SetObjectChannel("Self");
    controller.SetPlaybackCursor(0, 30);
    scene->AddObject(object);
    EXPECT_EQ(object.GetTransform().GetTranslation(Space::Parent), Vector3(3, 0, 6));
    EXPECT_EQ(controller.GetLayer(0)->cursor, 30);
}

} // namespace
} // namespace Corvane::Testing
