#include "AnimationTesting.h"

#include "EngineCore/HighLevel/Animation/AnimController.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Timer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "support/ByteBuilder.h"
#include "support/DrivenClock.h"
#include "support/SceneTesting.h"

namespace Corvane::Testing {
namespace {

using Mode = AnimController::PlaybackMode;
using Bit = AnimController::LayerBit;

struct Key {
    double time;
    std::vector<double> value;
};
using Keys = std::vector<Key>;

std::string ToJSON(const Keys& keys)
{
    std::string json;
    for (const Key& key : keys) {
        json += (json.empty() ? "[" : ", [") + std::to_string(int(key.time)) + ", [";
        for (size_t i = 0; i < key.value.size(); ++i)
            json += (i ? ", " : "") + std::to_string(key.value[i]);
        json += "]]";
    }
    return "[" + json + "]";
}

// The value of keyed motion at a time: the ends hold, and between keys a line or the shorter arc.
std::vector<double> ModelAt(const Keys& keys, double time)
{
    if (time <= keys.front().time)
        return keys.front().value;
    if (time >= keys.back().time)
        return keys.back().value;
    size_t next = 1;
    while (keys[next].time <= time)
        ++next;
    const Key& a = keys[next - 1];
    const Key& b = keys[next];
    const double t = (time - a.time) / (b.time - a.time);
    if (a.value.size() == 4) {
        const ModelQuaternion q = ModelSlerp({a.value[0], a.value[1], a.value[2], a.value[3]},
                                             {b.value[0], b.value[1], b.value[2], b.value[3]}, t);
        return {q.x, q.y, q.z, q.w};
    }
    std::vector<double> value;
    for (size_t i = 0; i < a.value.size(); ++i)
        value.push_back(a.value[i] + (b.value[i] - a.value[i]) * t);
    return value;
}

ModelQuaternion AsQuaternion(const std::vector<double>& v)
{
    return {v[0], v[1], v[2], v[3]};
}

const double kS = std::sqrt(0.5);
// Of the walk: the hip moves and turns, the knee turns about two axes.
const Keys kHipPath = {{0, {0, 1, 0}}, {8, {2, 1, 0}}, {20, {2, 3, 4}}};
const Keys kHipTurn = {{0, {0, 0, 0, 1}}, {20, {0, 0, kS, kS}}};
const Keys kKneeTurn = {{0, {0, 0, 0, 1}}, {8, {kS, 0, 0, kS}}, {20, {0, -kS, 0, -kS}}};
// Of the wave, which has no knee.
const Keys kWaveHipPath = {{0, {10, 10, 10}}, {100, {10, 10, 10}}};
const Keys kWaveHipTurn = {{0, {0, 1, 0, 0}}, {100, {0, 1, 0, 0}}};
const Keys kWaveHipScale = {{0, {3, 3, 3}}, {100, {3, 3, 3}}};

std::string Track(int type, const Keys& keys)
{
    return R"({"type": )" + std::to_string(type) + R"(, "curve": )" + (keys[0].value.size() == 4 ? "2" : "1") +
           R"(, "keys": )" + ToJSON(keys) + "}";
}

std::string WalkClip(int version)
{
    return R"({"kind": "clip", "version": )" + std::to_string(version) + R"(, "channels": [
        {"name": "Hip", "tracks": [)" +
           Track(1, kHipPath) + ", " + Track(2, kHipTurn) + R"(]},
        {"name": "Knee", "tracks": [)" +
           Track(2, kKneeTurn) + "]}]}";
}

// A root at (0, 1, 0) whose child hangs one unit below it.
Bytes LegsSkeleton()
{
    ByteBuilder file = ByteBuilder().Header(3).U32(0, 2);
    const auto joint = [&](const char* name, float y, uint32_t parent) {
        file.Begin().U32(JointID(name)).F32(0, y, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1).U32(parent).Str(name).End();
    };
    joint("Hip", 1, GFXSkeleton::kNoParentKey);
    joint("Knee", -1, JointID("Hip"));
    return file;
}

// The clock is a base, so that it outlives the kernel.
class AnimControllerTest : private DrivenClock, public AnimationFixture {
protected:
    AnimControllerTest()
    {
        WriteBytes(home.Path() / "Resources/Skeletons/Legs.ske", LegsSkeleton());
        const Ref<GFXMesh> mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
        mesh->SetSkeleton(Resource::GetFactory().GetResource<GFXSkeleton>("Legs"));
        legs->GetAttributes<ObjectShapeAttributes>()->SetMesh(mesh);
    }

    static AnimController& AnimationOf(Object& object)
    {
        EXPECT_TRUE(object.CreateAnimController());
        return *object.GetController<AnimController>();
    }

    void UseClips(const std::string& walk, const std::string& wave = "")
    {
        WriteClip("Walk", walk);
        std::string clips = R"([0, "Walk"])";
        if (!wave.empty()) {
            WriteClip("Wave", wave);
            clips += R"(, [1, "Wave"])";
        }
        const Ref<AnimBank> bank = WriteBank("Bank", R"({"kind": "bank", "version": 2, "clips": [)" + clips + "]}");
        ASSERT_TRUE(bank);
        controller.SetAnimBank(bank);
    }

    GFXSkinningData::Pose& Pose(const char* joint)
    {
        GFXSkinningData& skinning = *legs->GetAttributes<ObjectShapeAttributes>()->GetMeshInstance()->GetSkinningData();
        return skinning.GetJointAt(skinning.GetSkeleton()->FindJoint(JointID(joint))).pose;
    }

    void ExpectWalkPoseAt(double cursor)
    {
        EXPECT_THAT(Pose("Hip").localTranslation, IsNearVector(ModelAt(kHipPath, cursor)));
        EXPECT_THAT(Pose("Hip").localRotation, IsNearQuaternion(AsQuaternion(ModelAt(kHipTurn, cursor))));
        EXPECT_THAT(Pose("Knee").localTranslation, IsNearVector(std::vector<double>{0, -1, 0}));
        EXPECT_THAT(Pose("Knee").localRotation, IsNearQuaternion(AsQuaternion(ModelAt(kKneeTurn, cursor))));
    }

    // Moves the kernel's clock on, as a frame would.
    void Wait(double seconds)
    {
        Advance(seconds);
        kernel.GetTimer()->Update();
    }

    GFXMeshInstance& GetInstance() { return *legs->GetAttributes<ObjectShapeAttributes>()->GetMeshInstance(); }

    Ref<Object> legs = MakeObject(ObjectType::Shape);
    AnimController& controller = AnimationOf(*legs);
};

TEST_F(AnimControllerTest, EveryModePosesTheJointsAtTheCursorBeforeItAdvances)
{
    // Steps of 6 key frames over the walk's range of 0 to 20.
    const struct {
        Mode mode;
        std::vector<float> cursors;
    } kCases[] = {
        {Mode::Once, {0, 6, 12, 18, 20, 20}},
        {Mode::OnceReversed, {20, 14, 8, 2, 0, 0}},
        {Mode::Loop, {0, 6, 12, 18, 0, 6}},
        {Mode::LoopReversed, {20, 14, 8, 2, 20, 14}},
        {Mode::LoopMirrored, {0, 6, 12, 18, 16, 10, 4, 2, 8}},
    };
    for (const int version : {1, 3, 4}) {
        UseClips(WalkClip(version));
        for (const auto& [mode, cursors] : kCases) {
            SCOPED_TRACE(testing::Message() << "version " << version << ", mode " << int(mode));
            controller.SetPlaybackMode(0, uint32_t(mode));
            controller.SetPlaybackCursor(0, cursors[0]);
            controller.SetPlaybackIgnoreIfCursorOutOfRange(0, true);
            for (const float cursor : cursors) {
                EXPECT_NEAR(controller.GetLayer(0)->cursor, cursor, 1e-4f);
                controller.Update(0.1f, nullptr, true);
                ExpectWalkPoseAt(cursor);
            }
            // The Once modes stood at their end for one advance, and then went out of range.
            const bool once = mode == Mode::Once || mode == Mode::OnceReversed;
            EXPECT_EQ(controller.GetLayer(0)->bits.Has(Bit::OutOfRange), once);
        }
        controller.SetAnimBank(nullptr);
    }
}

TEST_F(AnimControllerTest, TwoLayersBlendByTheirRelativeLevels)
{
    UseClips(WalkClip(4), R"({"kind": "clip", "version": 4, "channels": [{"name": "Hip", "tracks": [)" +
                              Track(1, kWaveHipPath) + ", " + Track(2, kWaveHipTurn) + ", " + Track(3, kWaveHipScale) +
                              "]}]}");
    controller.SetPlaybackCursor(0, 8);
    controller.ChangeClip(1, 1);
    controller.SetPlaybackLevel(1, 0.5f);
    controller.Update(0, nullptr, true);

    // Weights of 2/3 and 1/3. The wave has no knee, which it leaves to the walk.
    const std::vector<double> walk = ModelAt(kHipPath, 8);
    std::vector<double> expected;
    for (int i = 0; i < 3; ++i)
        expected.push_back(walk[i] * 2 / 3 + 10.0 / 3);
    EXPECT_THAT(Pose("Hip").localTranslation, IsNearVector(expected));
    const ModelQuaternion hipTurn = ModelSlerp(AsQuaternion(ModelAt(kHipTurn, 8)), {0, 1, 0, 0}, 1.0 / 3);
    EXPECT_THAT(Pose("Hip").localRotation, IsNearQuaternion(hipTurn));
    EXPECT_THAT(Pose("Hip").localScale, IsNearVector(std::vector<double>{5.0 / 3, 5.0 / 3, 5.0 / 3}));
    EXPECT_THAT(Pose("Knee").localRotation, IsNearQuaternion(AsQuaternion(ModelAt(kKneeTurn, 8))));

    // Now the wave holds the knee at rest, the walk's joints are stretched, and scales are ignored.
    controller.SetPlaybackIgnoreNotAnimatedChannels(1, false);
    controller.SetSkeletonScale(0, 2);
    controller.SetFlags(AnimController::Flag::IgnoreScale);
    controller.Update(0, nullptr, true);
    expected.clear();
    for (int i = 0; i < 3; ++i)
        expected.push_back(walk[i] * 4 / 3 + 10.0 / 3);
    EXPECT_THAT(Pose("Hip").localTranslation, IsNearVector(expected));
    EXPECT_THAT(Pose("Hip").localScale, IsNearVector(std::vector<double>{1, 1, 1}));
    EXPECT_THAT(Pose("Knee").localRotation,
                IsNearQuaternion(ModelSlerp(AsQuaternion(ModelAt(kKneeTurn, 8)), {0, 0, 0, 1}, 1.0 / 3)));
    EXPECT_THAT(Pose("Knee").localTranslation, IsNearVector(std::vector<double>{0, -1, 0}));

    // A layer out of range takes no part; with none left the joints keep their pose.
    controller.SetPlaybackIgnoreNotAnimatedChannels(1, true);
    controller.SetPlaybackLevel(1, 0);
    controller.SetPlaybackMode(0, uint32_t(Mode::Once));
    controller.SetPlaybackCursor(0, 20);
    controller.Update(1, nullptr, true);
    const Quaternion last = Pose("Knee").localRotation;
    controller.SetPlaybackLevel(1, 1);
    controller.SetPlaybackMode(1, 0);
    controller.SetPlaybackCursor(1, 100);
    controller.Update(1, nullptr, true);
    controller.Update(1, nullptr, true);
    EXPECT_EQ(Pose("Knee").localRotation, last);
}

TEST_F(AnimControllerTest, SettersKeepTheirLimitsAndIgnoreLayersPastTheLast)
{
    UseClips(WalkClip(4));
    EXPECT_EQ(controller.GetLayer(0)->lastKeyFrame, 20u);
    controller.SetPlaybackLevel(1, 2);
    controller.SetPlaybackLevel(2, -1);
    controller.SetPlaybackCursor(3, 25);
    controller.SetPlaybackKeyFrameEnd(3, 10);
    controller.SetPlaybackCursor(4, 2);
    controller.SetPlaybackKeyFrameBegin(4, 5);
    controller.ChangeClip(5, 9); // a clip that the bank lacks
    controller.SetPlaybackMode(6, 7);
    controller.SetPlaybackCursor(0, 7);
    controller.ChangeClip(0, 0);
    for (const uint8_t layer : {8, 255}) {
        controller.SetPlaybackSpeed(layer, 5);
        controller.ChangeClip(layer, 1);
        controller.MatchPlaybackCursor(0, layer);
        EXPECT_FALSE(controller.GetLayer(layer));
    }
    EXPECT_EQ(controller.GetLayer(1)->level, 1);
    EXPECT_EQ(controller.GetLayer(2)->level, 0);
    EXPECT_EQ(controller.GetLayer(3)->cursor, 10);
    EXPECT_EQ(controller.GetLayer(4)->cursor, 5);
    EXPECT_EQ(controller.GetLayer(5)->clip, 9u);
    EXPECT_EQ(controller.GetLayer(5)->lastKeyFrame, 1u);
    // The same clip again does not restart the layer.
    EXPECT_EQ(controller.GetLayer(0)->cursor, 7);

    // Loops drop what passes the end, and an unknown mode holds still.
    controller.UpdatePlaybackCursors(0.05f);
    EXPECT_EQ(controller.GetLayer(3)->cursor, 0);
    EXPECT_EQ(controller.GetLayer(6)->cursor, 1);
    controller.SetPlaybackSpeed(3, -60);
    controller.UpdatePlaybackCursors(1);
    EXPECT_EQ(controller.GetLayer(3)->cursor, -60);
}

TEST_F(AnimControllerTest, ABankSetsTheFirstLayersRangeButNotItsClip)
{
    WriteClip("Late", R"({"kind": "clip", "version": 4, "channels": [{"name": "Hip", "tracks": [
        {"type": 1, "curve": 1, "keys": [[10, [0, 0, 0]], [50, [4, 4, 4]]]}]}]})");
    const Ref<AnimBank> bank = WriteBank("Late", R"({"kind": "bank", "version": 2, "clips": [[3, "Late"]]})");
    ASSERT_TRUE(bank);
    controller.SetPlaybackCursor(2, 33);
    controller.SetAnimBank(bank);
    const AnimController::Layer& first = *controller.GetLayer(0);
    EXPECT_EQ(first.clip, 0u);
    EXPECT_EQ(first.firstKeyFrame, 10u);
    EXPECT_EQ(first.lastKeyFrame, 50u);
    EXPECT_EQ(first.cursor, 10);
    EXPECT_EQ(controller.GetLayer(2)->cursor, 33);
    EXPECT_EQ(controller.GetLayer(2)->lastKeyFrame, 1u);

    // Layer 0 plays clip 0, which the bank lacks: it poses nothing until it is given the clip.
    controller.SetPlaybackCursor(0, 30);
    controller.Update(0, nullptr, true);
    EXPECT_EQ(Pose("Hip").localTranslation, Vector3(0, 1, 0));
    controller.ChangeClip(0, 3);
    controller.SetPlaybackCursor(0, 30);
    controller.Update(0, nullptr, true);
    EXPECT_EQ(Pose("Hip").localTranslation, Vector3(2, 2, 2));

    // A finished Once layer comes back with a new clip, even one the bank lacks, and keeps its range.
    controller.SetPlaybackMode(1, uint32_t(Mode::LoopMirrored));
    controller.SetPlaybackCursor(1, 1);
    controller.UpdatePlaybackCursors(0);
    controller.SetPlaybackMode(1, uint32_t(Mode::Once));
    controller.UpdatePlaybackCursors(0);
    ASSERT_TRUE(controller.GetLayer(1)->bits.Has(Bit::OutOfRange));
    ASSERT_FALSE(controller.GetLayer(1)->bits.Has(Bit::Forward));
    controller.ChangeClip(1, 99);
    EXPECT_FALSE(controller.GetLayer(1)->bits.Has(Bit::OutOfRange));
    EXPECT_TRUE(controller.GetLayer(1)->bits.Has(Bit::Forward));
    EXPECT_EQ(controller.GetLayer(1)->lastKeyFrame, 1u);
    EXPECT_EQ(controller.GetLayer(1)->cursor, 1);
}

TEST_F(AnimControllerTest, ASkeletonThatNobodySawForASecondIsLeftAsItWas)
{
    UseClips(WalkClip(4));
    controller.SetPlaybackCursor(0, 8);
    Wait(2);
    controller.Update(0.1f, nullptr, false);
    EXPECT_EQ(Pose("Hip").localTranslation, Vector3(0, 1, 0));
    EXPECT_NEAR(controller.GetLayer(0)->cursor, 14, 1e-4f);

    const auto expectPosedAt = [&](double cursor) {
        controller.SetPlaybackCursor(0, float(cursor));
        controller.Update(0, nullptr, false);
        ExpectWalkPoseAt(cursor);
    };
    controller.SetFlags(AnimController::Flag::AlwaysPoseSkeleton);
    expectPosedAt(3);
    controller.SetFlags({});
    GetInstance().MarkAsRendered();
    Wait(0.5);
    expectPosedAt(16);
    Wait(1);
    controller.SetPlaybackCursor(0, 5);
    controller.Update(0, nullptr, true);
    ExpectWalkPoseAt(5);
}

TEST_F(AnimControllerTest, SmallObjectsArePosedLessOftenWhenACameraLooks)
{
    UseClips(R"({"kind": "clip", "version": 4, "channels": [{"name": "Self", "tracks": [)" +
             Track(1, {{0, {0, 0, 0}}, {100, {100, 0, 0}}}) + "]}]}");
    controller.SetObjectChannel("Self");
    controller.SetUpdateRate({.minInterval = 0, .maxInterval = 0.5f, .highScreenSize = 0.5f, .lowScreenSize = 0.1f});
    const Ref<Object> camera = MakeObject(ObjectType::Camera, {0, 0, 100});

    // A point covers nothing on the screen, so it waits the longest interval. The first update always poses.
    std::vector<float> seen;
    for (int frame = 0; frame < 6; ++frame) {
        controller.Update(0.125f, camera, false);
        seen.push_back(legs->GetTransform().GetTranslation(Space::Parent).x);
    }
    EXPECT_THAT(seen, testing::Pointwise(testing::FloatNear(1e-4f), {0, 0, 0, 0, 30, 30}));

    controller.Update(0.125f, nullptr, false);
    EXPECT_NEAR(legs->GetTransform().GetTranslation(Space::Parent).x, 45, 1e-4f);
}

TEST_F(AnimControllerTest, RecordsOfEachVersionReadWhatTheyHold)
{
    UseClips(WalkClip(4));
    const ByteBuilder settings = ByteBuilder().U32(0x1).F32(0.25f, 0.75f, 0.5f, 0.125f);
    const struct {
        uint8_t version;
        ByteBuilder record;
        uint32_t flags;
        float maxInterval;
        const char* channel;
    } kCases[] = {
        {29, ByteBuilder().Str("Bank"), 0x2, 0.1f, ""},
        {36, ByteBuilder().Str("Bank").Str("Self"), 0x2, 0.1f, "Self"},
        {40, ByteBuilder().Str("Bank").Str("Self").Raw(settings), 0x3, 0.75f, "Self"},
        {41, ByteBuilder().Str("Bank").Str("Self").Raw(settings), 0x1, 0.75f, "Self"},
    };
    for (const auto& [version, record, flags, maxInterval, channel] : kCases) {
        SCOPED_TRACE(int(version));
        const Ref<Object> object = MakeObject();
        AnimController& loaded = AnimationOf(*object);
        File file;
        EXPECT_TRUE(file.OpenBytes(ByteBuilder().Section(record).Get()));
        EXPECT_TRUE(loaded.Load(file, version));
        EXPECT_EQ(file.GetRemaining(), 0u);
        EXPECT_EQ(loaded.GetAnimBank(), controller.GetAnimBank());
        EXPECT_EQ(loaded.GetFlags().GetBits(), flags);
        EXPECT_EQ(loaded.GetUpdateRate().maxInterval, maxInterval);
        EXPECT_EQ(loaded.GetObjectChannelName().View(), channel);
        EXPECT_EQ(loaded.GetObjectChannelID(), *channel ? JointID(channel) : 0);
        EXPECT_EQ(loaded.GetLayer(0)->lastKeyFrame, 20u);
    }

    // Saved whole inside the object's record, whatever the version; a copy takes everything but the layers.
    controller.SetObjectChannel("Self");
    controller.SetFlags(AnimController::Flag::AlwaysPoseSkeleton);
    controller.SetUpdateRate({0.25f, 0.75f, 0.5f, 0.125f});
    controller.SetPlaybackLevel(3, 1);
    File file;
    EXPECT_TRUE(file.OpenForSave(home / "record"));
    ASSERT_TRUE(legs->Save(file) && file.Close());
    const Bytes saved = ReadBytes(home / "record");
    const Bytes expected = ByteBuilder().Section(ByteBuilder().Str("Bank").Str("Self").Raw(settings));
    EXPECT_NE(std::search(saved.begin(), saved.end(), expected.begin(), expected.end()), saved.end());

    const Ref<Object> copy = MakeObject();
    ASSERT_TRUE(copy->Copy(*legs, false));
    const AnimController& copied = *copy->GetController<AnimController>();
    EXPECT_EQ(copied.GetObjectChannelID(), JointID("Self"));
    EXPECT_EQ(copied.GetUpdateRate().lowScreenSize, 0.125f);
    EXPECT_EQ(copied.GetLayer(3)->level, 0);

    File reading;
    EXPECT_TRUE(reading.OpenBytes(saved));
    const Ref<Object> reloaded = MakeObject();
    ASSERT_TRUE(reloaded->Load(reading));
    ASSERT_TRUE(reloaded->GetController<AnimController>());
    EXPECT_EQ(reloaded->GetController<AnimController>()->GetFlags().GetBits(), 0x1u);

    // Without its bank the controller goes.
    Bytes renamed = saved;
    const auto name = std::search(renamed.begin(), renamed.end(), expected.begin() + 8, expected.begin() + 12);
    name[1] = 'o';
    File again;
    EXPECT_TRUE(again.OpenBytes(renamed));
    const Ref<Object> bankless = MakeObject();
    ASSERT_TRUE(bankless->Load(again));
    EXPECT_FALSE(bankless->HasController(ObjectControllerType::Animation));
}

TEST_F(AnimControllerTest, BanksAreFoundAmongTheReferencedResources)
{
    UseClips(WalkClip(4));
    ResourceSearch everything;
    EXPECT_TRUE(legs->SearchReferencedResources(everything));
    EXPECT_THAT(everything.found, testing::IsSupersetOf({ResourceRef{Resource::Type::AnimBank, "Bank"},
                                                         ResourceRef{Resource::Type::AnimClip, "Walk"}}));
    ResourceSearch modified{.modifiedOnly = true};
    EXPECT_FALSE(controller.SearchReferencedResources(modified));
}

} // namespace
} // namespace Corvane::Testing
