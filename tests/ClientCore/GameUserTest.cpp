// The users that the client knows, and how their voices are placed.
#include "ClientCore/Game/GameUser.h"
#include "ClientCore/Game/GameManager.h"
#include "support/GameFixture.h"

#include <cmath>
#include <limits>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;

TEST(GameUserTest, AVoiceFadesWithDistanceAndLeansTowardsItsSideBetweenAFifthAndOne)
{
    struct Case {
        const char* what;
        Vector3 source;
        float reference;
        float rolloff;
        int32_t first;
        int32_t second;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float half = std::sqrt(2.0f);
    // 0.2 in 16.16 is 13107.2, and 0.5 is 32768. The listener stands at the origin, its X axis along x.
    const Case cases[] = {
        {"far along the X axis", {2000, 0, 0}, 1, 1, 13107, 13107},
        {"at the reference distance, straight ahead", {0, 0, -1}, 1, 1, 65536, 65536},
        {"within the reference distance, on the other side", {-0.5f, 0, 0}, 1, 1, 65536, 13107},
        {"twice the reference distance ahead", {0, 2, 0}, 1, 1, 32768, 32768},
        {"half way to the side, two units off", {half, half, 0}, 1, 1, 16384, 49152},
        {"no rolloff, far away", {0, 0, 500}, 1, 0, 65536, 65536},
        {"no reference distance, at the listener", {0, 0, 0}, 0, 1, 65536, 65536},
        {"no reference distance and no rolloff", {0, 3, 0}, 0, 0, 65536, 65536},
        {"no reference distance, away", {0, 3, 0}, 0, 1, 13107, 13107},
        {"nowhere", {nan, 0, 0}, 1, 1, 13107, 13107},
    };
    for (const Case& test : cases) {
        const VoiceGains gains = VoiceGains::Compute(test.source, {}, {1, 0, 0}, test.reference, test.rolloff);
        EXPECT_NEAR(gains.GetFirstFixed(), test.first, 1) << test.what;
        EXPECT_NEAR(gains.GetSecondFixed(), test.second, 1) << test.what;
    }
}

class GameUserVoiceTest : public GameFixture {
protected:
    static constexpr uint32_t kSpeaker = 7;

    GameUserVoiceTest()
    {
        manager.InitGame(game, "");
        manager.AddNewGameUser(kSpeaker, 0);
    }

    GameUser& Speaker() { return *manager.GetGameUser(kSpeaker); }
    void Say(uint16_t rate = 8000, uint8_t channels = 1)
    {
        Speaker().OnSoundData(packet, sizeof packet, rate, channels);
    }
    std::pair<int32_t, int32_t> Gains() { return {Speaker().voice->GetLeftGain(), Speaker().voice->GetRightGain()}; }

    const uint8_t packet[8] = {0x55, 0, 0, 0, 1, 2, 3, 4};
    GameManager manager;
};

TEST_F(GameUserVoiceTest, TheFirstPacketMakesTheStreamAndAnotherRateOrChannelCountRemakesIt)
{
    Speaker().OnSoundData(nullptr, 8, 8000, 1);
    Speaker().OnSoundData(packet, 0, 8000, 1);
    EXPECT_EQ(Speaker().voice, nullptr);

    Say();
    ASSERT_NE(Speaker().voice, nullptr);
    SNDStream* stream = Speaker().voice.get();
    EXPECT_EQ(stream->GetRoleFlags(), SNDStream::kDecode | SNDStream::kMixed);
    EXPECT_EQ(stream->GetSampleRate(), 8000);
    EXPECT_EQ(stream->GetChannelCount(), 1);
    Say(11025);
    EXPECT_EQ(stream->GetSampleRate(), 11025);
    Say(11025, 2);
    EXPECT_EQ(stream->GetChannelCount(), 2);
    EXPECT_EQ(Speaker().voice.get(), stream);
}

// The kernel's sound device is not started here, so that a stereo voice has no stream to play on of its own.
TEST_F(GameUserVoiceTest, VoiceThatNoStreamTakesIsDroppedAndTheNextPacketTriesAgain)
{
    for (const auto& [rate, channels] : {std::pair<uint16_t, uint8_t>{0, 1}, {8000, 0}, {8000, 2}}) {
        for (int i = 0; i < 3; ++i)
            Say(rate, channels);
        SNDStream& stream = *Speaker().voice;
        EXPECT_FALSE(stream.IsStepped()) << rate << " " << int(channels);
        const auto lock = stream.LockInput();
        EXPECT_EQ(stream.GetInput().GetSize(), 0u) << rate << " " << int(channels);
    }
    Say();
    EXPECT_TRUE(Speaker().voice->IsStepped());
}

TEST_F(GameUserVoiceTest, AVoiceIsPlacedFromTheSpeakersSourceToWhereTheCurrentUserListens)
{
    Say();
    Say();
    EXPECT_EQ(Gains(), std::pair(65536, 65536)) << "without a source";

    const Ref<Object> source = MakeObject({}, {2000, 0, 0});
    const Ref<Object> camera = MakeObject(ObjectType::Camera);
    game->GetPlayer(kSpeaker)->SetLocalSoundSourceObject(source);
    Say();
    EXPECT_EQ(Gains(), std::pair(65536, 65536)) << "without a listener";

    GetUser().SetMainCamera(camera);
    Say();
    EXPECT_EQ(Gains(), std::pair(13107, 13107)) << "far off on the right";
    MoveTo(*source, {-0.5f, 0, 0});
    Say();
    EXPECT_EQ(Gains(), std::pair(65536, 13107)) << "near, on the left";

    // The user's own source is where it listens from, before any camera.
    const Ref<Object> ears = MakeObject({}, {-1, 0, 0});
    GetUser().SetLocalSoundSourceObject(ears);
    GetUser().SetLocalSoundSourceReferenceDistance(0.25f);
    Say();
    // Half a unit to its right, with a reference distance of a quarter: 0.5 × (1 ∓ 1).
    EXPECT_EQ(Gains(), std::pair(13107, 65536));

    // A player made anew for the user, as a launch makes them, is the one that counts.
    game->DestroyPlayer(kSpeaker);
    manager.AddNewGameUser(kSpeaker, 0);
    ASSERT_NE(game->GetPlayer(kSpeaker), nullptr);
    Say();
    EXPECT_EQ(Gains(), std::pair(65536, 65536));
}

} // namespace
} // namespace Corvane::Testing
