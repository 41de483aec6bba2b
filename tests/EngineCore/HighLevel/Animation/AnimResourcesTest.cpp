#include "AnimationTesting.h"

#include <limits>

namespace Corvane::Testing {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string Zeros(int count)
{
    std::string bytes = "0";
    for (int i = 1; i < count; ++i)
        bytes += ",0";
    return bytes;
}

// A clip of two joints: the hip moves and turns, the knee grows.
std::string TwoJointClip(int version, bool inKeyOrder = false, bool named = true)
{
    const auto head = [&](const char* name) {
        return R"({"id": )" + std::to_string(JointID(name)) + R"(, "name": ")" + (named ? name : "") + R"(", )";
    };
    const std::string hip = head("Hip") + R"("tracks": [
        {"type": 1, "curve": 1, "keys": [[5, [0, 0, 0]], [15, [2, 4, 6]]]},
        {"type": 2, "curve": 2, "keys": [[5, [0, 0, 0, 1]], [15, [0, 0, 1, 0]]]}]})";
    const std::string knee = head("Knee") + R"("tracks": [
        {"type": 3, "curve": 1, "keys": [[0, [1, 1, 1]], [40, [3, 3, 3]]]}]})";
    const bool hipFirst = !inKeyOrder || JointID("Hip") < JointID("Knee");
    return R"({"kind": "clip", "version": )" + std::to_string(version) + R"(, "channels": [)" +
           (hipFirst ? hip + "," + knee : knee + "," + hip) + "]}";
}

using AnimResources = AnimationFixture;

TEST_F(AnimResources, ClipsOfEveryVersionFindTheirJointsAndKeys)
{
    for (const int version : {1, 2, 3, 4}) {
        SCOPED_TRACE(version);
        const Ref<AnimClip> clip = WriteClip("Walk" + std::to_string(version), TwoJointClip(version));
        ASSERT_TRUE(clip);
        ASSERT_EQ(clip->GetChannels().GetCount(), 2u);
        const AnimChannel* hip = clip->GetChannel(JointID("Hip"));
        ASSERT_TRUE(hip);
        EXPECT_EQ(hip->GetName().View(), version == 2 ? "" : "Hip");
        EXPECT_EQ(clip->GetFirstKeyFrame(), 0u);
        EXPECT_EQ(clip->GetLastKeyFrame(), 40u);

        Vector3 translation;
        Quaternion rotation;
        ASSERT_TRUE(hip->GetTrack(AnimTrack::Type::Translation)->Evaluate(10, translation));
        EXPECT_THAT(translation, IsNearVector(std::array{1, 2, 3}));
        ASSERT_TRUE(hip->GetTrack(AnimTrack::Type::Rotation)->Evaluate(10, rotation));
        const double half = std::sqrt(0.5);
        EXPECT_THAT(rotation, IsNearQuaternion(ModelQuaternion{0, 0, half, half}));
        EXPECT_FALSE(hip->GetTrack(AnimTrack::Type::Scale));

        // Saved in the newest layout, with the joints in the order of their identifiers.
        EXPECT_EQ(Resaved(*clip), Written(TwoJointClip(4, true, version != 2)));
    }
}

TEST_F(AnimResources, CurvesHoldTheirEndsAndInterpolateBetweenKeys)
{
    const Ref<AnimClip> clip = WriteClip("Path", R"({"kind": "clip", "version": 4, "channels": [{"name": "Root",
        "tracks": [{"type": 1, "curve": 1, "keys": [[10, [0, 0, 0]], [20, [10, 0, 0]], [30, [10, 20, 0]]]},
                   {"type": 3, "curve": 1, "keys": [[7, [5, 5, 5]]]},
                   {"type": 2, "curve": 2, "keys": [[0, [0, 0, 0, 1]], [10, [0, 0, 0.6, -0.8]]]}]}]})");
    ASSERT_TRUE(clip);
    const AnimChannel& root = *clip->GetChannel(JointID("Root"));
    const AnimTrack& path = *root.GetTrack(AnimTrack::Type::Translation);
    const struct {
        float time;
        std::array<float, 3> expected;
    } kCases[] = {
        {-5, {0, 0, 0}},     {10, {0, 0, 0}},   {15, {5, 0, 0}},     {20, {10, 0, 0}},
        {22.5f, {10, 5, 0}}, {30, {10, 20, 0}}, {1e9f, {10, 20, 0}}, {kNaN, {0, 0, 0}},
    };
    for (const auto& [time, expected] : kCases) {
        Vector3 value;
        EXPECT_TRUE(path.Evaluate(time, value));
        EXPECT_THAT(value, IsNearVector(expected)) << time;
    }
    for (const float time : {-1.0f, 7.0f, 1e9f, kNaN}) {
        Vector3 value;
        EXPECT_TRUE(root.GetTrack(AnimTrack::Type::Scale)->Evaluate(time, value));
        EXPECT_EQ(value, Vector3(5, 5, 5)) << time;
    }

    // The turn takes the shorter way: the second key is the same as (0, 0, -0.6, 0.8).
    const AnimTrack& turn = *root.GetTrack(AnimTrack::Type::Rotation);
    Quaternion rotation;
    ASSERT_TRUE(turn.Evaluate(2.5f, rotation));
    EXPECT_THAT(rotation, IsNearQuaternion(ModelSlerp({0, 0, 0, 1}, {0, 0, 0.6, -0.8}, 0.25)));

    // A curve is read only as its own type of value.
    Vector3 untouched(7, 7, 7);
    EXPECT_FALSE(turn.Evaluate(5, untouched));
    EXPECT_EQ(untouched, Vector3(7, 7, 7));
    EXPECT_FALSE(path.Evaluate(5, rotation));
}

TEST_F(AnimResources, OldTracksWidenTheirTimesAndReadWholeKeysOnly)
{
    // The second channel's translation is 35 bytes long, two keys and a half; its unknown curve reads nothing.
    const Ref<AnimClip> clip = WriteClip("Old", R"({"kind": "clip", "version": 3, "channels": [
        {"name": "A", "tracks": [{"type": 1, "curve": 1, "keys": [[1, [1, 2, 3]], [300, [4, 5, 6]]]}]},
        {"name": "B", "tracks": [{"type": 1, "curve": 1, "length": 35, "bytes": [)" +
                                                    Zeros(35) +
                                                    R"(]},
                                 {"type": 2, "curve": 9, "bytes": [1, 2, 3, 4, 5, 6]},
                                 {"type": 3, "curve": 1, "keys": [[65535, [2, 2, 2]]]}]}]})");
    ASSERT_TRUE(clip);
    const AnimTrack& a = *clip->GetChannel(JointID("A"))->GetTrack(AnimTrack::Type::Translation);
    EXPECT_EQ(a.GetKeys().GetSize(), 32u);
    EXPECT_EQ(a.GetKeyTimeAt(1), 300u);
    Vector3 value;
    ASSERT_TRUE(a.Evaluate(300, value));
    EXPECT_EQ(value, Vector3(4, 5, 6));

    const AnimChannel& b = *clip->GetChannel(JointID("B"));
    EXPECT_EQ(b.GetTrack(AnimTrack::Type::Translation)->GetKeysCount(), 2u);
    EXPECT_EQ(b.GetTrack(AnimTrack::Type::Rotation)->GetKeysCount(), 0u);
    EXPECT_EQ(b.GetTrack(AnimTrack::Type::Scale)->GetKeyTimeAt(0), 65535u);
    EXPECT_EQ(clip->GetLastKeyFrame(), 65535u);
}

TEST_F(AnimResources, ChannelsKeepTheLaterOfARepeatedTrackAndHideHighTypes)
{
    const std::string description = R"({"kind": "clip", "version": 4, "channels": [{"name": "Tail", "tracks": [
        {"type": 1, "curve": 1, "keys": [[0, [1, 1, 1]], [50, [1, 1, 1]]]},
        {"type": 40, "curve": 7, "bytes": [9, 8, 7]},
        {"type": 1, "curve": 1, "keys": [[3, [2, 2, 2]], [4, [3, 3, 3]]]}]}]})";
    const Ref<AnimClip> clip = WriteClip("Tail", description);
    ASSERT_TRUE(clip);
    AnimChannel& tail = *clip->GetChannel(JointID("Tail"));
    EXPECT_EQ(tail.GetTracks().GetCount(), 2u);
    EXPECT_FALSE(tail.GetTrack(AnimTrack::Type(40)));
    EXPECT_FALSE(tail.GetTrack(AnimTrack::Type::Rotation));
    EXPECT_EQ(tail.GetTrack(AnimTrack::Type::Translation)->GetKeyTimeAt(0), 3u);
    EXPECT_EQ(clip->GetFirstKeyFrame(), 3u);
    EXPECT_EQ(clip->GetLastKeyFrame(), 4u);

    // A copy owns its keys.
    AnimChannel copy;
    copy = tail;
    tail.GetTrack(AnimTrack::Type::Translation)->GetKeys().GetData()[0] = 9;
    EXPECT_EQ(copy.GetTrack(AnimTrack::Type::Translation)->GetKeyTimeAt(0), 3u);

    // The high type is saved again, its bytes untouched.
    EXPECT_EQ(Resaved(*clip), Written(R"({"kind": "clip", "version": 4, "channels": [{"name": "Tail", "tracks": [
        {"type": 1, "curve": 1, "keys": [[9, [2, 2, 2]], [4, [3, 3, 3]]]},
        {"type": 40, "curve": 7, "bytes": [9, 8, 7]}]}]})"));
}

TEST_F(AnimResources, AClipThatRepeatsAJointFailsAndOneThatIsCutWarns)
{
    const std::string twice = R"({"kind": "clip", "version": 4, "channels": [
        {"name": "Arm", "tracks": []}, {"name": "Arm", "tracks": []}]})";
    EXPECT_FALSE(WriteClip("Twice", twice));

    const Bytes whole = Written(TwoJointClip(4));
    for (size_t size = 0; size < whole.size(); ++size) {
        ReplaceFile(home / "Resources/AnimClips/Cut.ani", Bytes(whole.begin(), whole.begin() + size));
        const auto clip = MakeRef<AnimClip>();
        clip->SetName("Cut");
        EXPECT_FALSE(clip->Load()) << size;
    }
}

TEST_F(AnimResources, BanksNumberOldEntriesByPlaceAndSkipWhatIsMissing)
{
    WriteClip("Walk", TwoJointClip(4));
    WriteClip("Run", TwoJointClip(3));
    const Ref<AnimBank> old = WriteBank("Old", R"({"kind": "bank", "version": 1, "clips": ["Walk", "Run", "Walk"]})");
    ASSERT_TRUE(old);
    EXPECT_THAT(old->GetClips().GetKeys(), testing::ElementsAre(0, 1, 2));
    EXPECT_EQ(old->GetClip(1)->GetName().View(), "Run");
    EXPECT_EQ(Resaved(*old),
              Written(R"({"kind": "bank", "version": 2, "clips": [[0, "Walk"], [1, "Run"], [2, "Walk"]]})"));

    // An empty name and a missing clip leave their indices out; a repeated index keeps the later clip.
    const Ref<AnimBank> bank = WriteBank("New", R"({"kind": "bank", "version": 2,
        "clips": [[4, ""], [7, "Walk"], [9, "Nowhere"], [3, "Run"], [7, "Run"]]})");
    ASSERT_TRUE(bank);
    EXPECT_THAT(bank->GetClips().GetKeys(), testing::ElementsAre(3, 7));
    EXPECT_EQ(bank->GetClip(7), bank->GetClip(3));
    EXPECT_FALSE(bank->IsModified());
}

TEST_F(AnimResources, BanksHoldOneReferenceToEachClipAndReportTheModifiedOnes)
{
    const Ref<AnimClip> walk = WriteClip("Walk", TwoJointClip(4));
    const Ref<AnimClip> run = WriteClip("Run", TwoJointClip(4));
    const Ref<AnimBank> bank = WriteBank("Bank", R"({"kind": "bank", "version": 2, "clips": [[0, "Walk"]]})");
    ASSERT_TRUE(bank && walk && run);
    EXPECT_EQ(walk->GetRefCount(), 2u);

    EXPECT_TRUE(bank->SetClip(0, walk));
    EXPECT_FALSE(bank->IsModified());
    EXPECT_TRUE(bank->SetClip(0, run));
    EXPECT_TRUE(bank->IsModified());
    EXPECT_EQ(walk->GetRefCount(), 1u);
    EXPECT_TRUE(bank->SetClip(5, walk));
    EXPECT_TRUE(bank->SetClip(6, nullptr));
    EXPECT_THAT(bank->GetClips().GetKeys(), testing::ElementsAre(0, 5));

    run->SetModified(true);
    ResourceSearch modified{.modifiedOnly = true};
    EXPECT_TRUE(bank->GetReferencedResources(modified));
    EXPECT_THAT(modified.found, testing::ElementsAre(ResourceRef{Resource::Type::AnimClip, "Run"}));
    ResourceSearch meshes{.type = Resource::Type::Mesh};
    EXPECT_FALSE(bank->GetReferencedResources(meshes));

    EXPECT_TRUE(bank->SetClip(0, nullptr));
    EXPECT_EQ(run->GetRefCount(), 1u);
}

} // namespace
} // namespace Corvane::Testing
