#include "ClientCore/Messaging/MessageBuilder_QMBIN.h"

#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Timer.h"
#include "authoring/GameWriter.h"
#include "support/ByteBuilder.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using namespace ClientCore::MessageBuilder_QMBIN;
using namespace std::string_view_literals;

constexpr uint32_t kKey = 0xBEEF;

ByteBuilder Header(std::string_view tag, char kind, uint32_t length, uint32_t first, uint32_t second)
{
    return std::move(ByteBuilder().Text(tag).U8(kind).U32(length, first, second));
}

// A user event (kind 17) for `target`, from model "M" to handler "onHi", with one more number.
Bytes UserRecord(uint32_t target, uint8_t kind = 0x11)
{
    const ByteBuilder body = std::move(ByteBuilder()
                                           .U8(kind)
                                           .U32(target)
                                           .Str("M\0"sv)
                                           .U8(2)
                                           .U8(CommandTag::String)
                                           .Str("onHi\0"sv)
                                           .U8(CommandTag::Float)
                                           .F32(2.5f));
    return ByteBuilder().U16(body.Size()).Raw(body);
}

Bytes Of(const Buffer& buffer)
{
    return {buffer.GetBytes().begin(), buffer.GetBytes().end()};
}

class QMBINFrameTest : public KernelFixture {
protected:
    QMBINFrameTest()
    {
        const Authoring::GameWriter writer{.name = "Test", .applicationID = kKey};
        WriteText(home / writer.GetPath(), writer.Build());
        game = kernel.GetGameFactory()->CreateGame("Test");
        manager.SetNetworkManager(&network);
        manager.InitGame(game, "");
        infos.SelectServer("Lobby");
        infos.SelectSession(infos.currentServerId, "Room");
    }

    FrameContext Client() { return {&manager, kClientTag, false, &infos, &roundTrip}; }
    FrameContext Server() { return {&manager, kServerTag, true, &infos, &roundTrip}; }

    Bytes Write(const FrameContext& context, uint32_t user, uint32_t command)
    {
        Buffer output;
        EXPECT_TRUE(WriteSystemMessage(context, user, command, output));
        return Of(output);
    }

    Ref<Game> game;
    NetworkManager network;
    GameManager manager;
    EngineCore::NetworkInfos infos;
    Timer roundTrip;
};

TEST_F(QMBINFrameTest, SystemFramesCarryTheirSpecifiedBytes)
{
    manager.AddNewGameUser(7, 21);
    manager.AddNewGameUser(8, 22);
    manager.AddNewGameUser(9, 0);
    ASSERT_EQ(manager.GetGameUserCount(), 3u);

    const auto clientHello = [](uint32_t user) { return Header("SMN3", 'S', 4, user, 4).U32(kKey); };
    EXPECT_EQ(Write(Client(), 5, 2), ByteBuilder().Raw(Header("SMN3", 'S', 0, 5, 2)).Raw(clientHello(5)).Get());
    EXPECT_EQ(Write(Server(), 5, 2), Header("SMS3", 'S', 0, 5, 2).Get());
    EXPECT_EQ(Write(Server(), 7, 4),
              Header("SMS3", 'S', 25, 7, 4).U32(1).Str("Default\0"sv).U32(3).U8('U').U32(7).Get());
    EXPECT_EQ(Write(Client(), 7, 4), clientHello(7).Get());
    EXPECT_EQ(Write(Client(), 5, 1),
              ByteBuilder().Raw(Header("SMN3", 'S', 13, 5, 1).U32(kKey).Str("Room\0"sv)).Raw(clientHello(5)).Get());
    EXPECT_EQ(Write(Server(), 8, 16), Header("SMS3", 'S', 4, 8, 16).U32(22).Get());
    EXPECT_EQ(Write(Server(), 9, 32), Header("SMS3", 'S', 0, 9, 32).Get());
    EXPECT_EQ(Write(Server(), 9, 512), Header("SMS3", 'S', 0, 9, 512).Get());

    // Unknown commands, and a join without a session to name, write nothing.
    for (const uint32_t command : {0u, 8u, 128u, 1024u, 0xFFFFFFFFu})
        EXPECT_TRUE(Write(Client(), 5, command).empty()) << command;
    infos.currentSessionId = 99;
    EXPECT_TRUE(Write(Client(), 5, 1).empty());
    Buffer untouched;
    EXPECT_FALSE(WriteSystemMessage({}, 5, 2, untouched));
    EXPECT_TRUE(untouched.IsEmpty());
}

TEST_F(QMBINFrameTest, TheLocalUsersPingRestartsTheRoundTripTimer)
{
    SteppedClock clock(0.25);
    Clock::Set(&clock);
    roundTrip.Reset();
    clock.Step();
    clock.Step();
    EXPECT_EQ(Write(Client(), 6, 256), Header("SMN3", 'S', 0, 6, 256).Get());
    EXPECT_FLOAT_EQ(roundTrip.Update(), 0.5f);
    Write(Client(), manager.GetLocalUserID(), 256);
    EXPECT_FLOAT_EQ(roundTrip.Update(), 0.0f);
    Clock::Set(nullptr);
}

TEST_F(QMBINFrameTest, TheDiffusionListIsTheCurrentPlayers)
{
    GamePlayer& player = *game->GetCurrentPlayer();
    player.AddUserToSoundDiffusionList(12);
    player.AddUserToSoundDiffusionList(40);
    EXPECT_EQ(Write(Client(), 1, 64), Header("SMN3", 'S', 16, 1, 64).U32(0, 2, 12, 40).Get());
}

TEST(QMBINSoundFrameTest, TheSoundFrameReplacesItsOwnSoundBuffer)
{
    Buffer sound(ByteBuilder().Fill(320, 0xA5).Get());
    ASSERT_TRUE(WriteSoundMessage(kClientTag, &sound, 3, 0, 8000 | 1 << 16, sound));
    EXPECT_EQ(Of(sound),
              Header("SMN3", 'N', 328, 3, 0).U8(0x40, 0x01, 0, 0, 0x40, 0x1F, 0x01, 0).Fill(320, 0xA5).Get());
    EXPECT_EQ(sound.GetSize(), 345u);

    const auto read = ReadSound(sound.GetBytes().subspan(kFrameHeaderSize));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->rate, 8000);
    EXPECT_EQ(read->channels, 1);
    EXPECT_EQ(read->samples.size(), 320u);
}

TEST(QMBINMessageFrameTest, RecordsBecomeUserAndSceneFrames)
{
    const Bytes user = UserRecord(5);
    const Bytes scene = UserRecord(9, 0x22);
    const Bytes both = ByteBuilder().Raw(scene).Raw(user);
    CommandReader records(both);

    uint32_t target = 1;
    EXPECT_TRUE(ReadAIMessageTarget(records, target));
    EXPECT_EQ(target, 9u);
    Buffer output;
    EXPECT_FALSE(WriteAIMessage(kServerTag, records, 1, 9, &output));
    EXPECT_EQ(records.GetRest().size(), both.size());
    EXPECT_TRUE(WriteAIMessage(kServerTag, records, 1, 9, nullptr));
    EXPECT_EQ(records.GetRest().size(), user.size());

    target = 5;
    EXPECT_FALSE(ReadAIMessageTarget(records, target)) << "addressed to the local user";
    EXPECT_EQ(target, 5u);
    target = 1;
    EXPECT_TRUE(ReadAIMessageTarget(records, target));
    EXPECT_EQ(target, 5u);

    String name;
    uint8_t count = 0;
    EXPECT_EQ(ReadAIMessageHandler(records, name, count), user.size() - 5);
    EXPECT_EQ(name, "MonHi"sv);
    EXPECT_EQ(count, 2);

    EXPECT_TRUE(WriteAIMessage(kServerTag, records, 1, 5, &output));
    EXPECT_TRUE(records.GetRest().empty());
    EXPECT_EQ(Of(output), ByteBuilder()
                              .Raw(Header("SMS3", 'B', uint32_t(scene.size()), 1, 9))
                              .Raw(scene)
                              .Raw(Header("SMS3", 'M', uint32_t(user.size()), 1, 5))
                              .Raw(user)
                              .Get());
    EXPECT_EQ(ReadMessageRecord(user)->id, 5u);
}

TEST(QMBINFrameSearchTest, TheEarliestTagWinsWhicheverItIs)
{
    const auto find = [](std::string_view text, uint32_t start = 0) {
        return FindFrame(Buffer(Bytes(text.begin(), text.end())), start);
    };
    EXPECT_EQ(find("xxSMS3yySMN3"), 2u);
    EXPECT_EQ(find("xxSMN3yySMS3"), 2u);
    EXPECT_EQ(find("xxSMN3yySMS3", 3), 8u);
    EXPECT_EQ(find("SMSSMN3"), 3u);
    EXPECT_FALSE(find("xxSMS"));
    EXPECT_FALSE(find(""));
}

// Frames as a peer might send them, cut or lying: none reads past its frame, and none is taken as valid.
TEST(QMBINFrameSearchTest, DamagedFramesAndPayloadsAreRefused)
{
    QMBINFrame frame;
    const Bytes cut = Header("SMS3", 'S', 4, 1, 16).U8(1, 2);
    EXPECT_EQ(ReadFrame(cut, frame), FrameRead::Incomplete);
    EXPECT_EQ(ReadFrame(std::span(cut).first(10), frame), FrameRead::Incomplete);
    const Bytes oversized = Header("SMS3", 'M', kMaxFramePayload + 1, 1, 2);
    EXPECT_EQ(ReadFrame(oversized, frame), FrameRead::Oversized);
    const Bytes two = Header("SMS3", 'S', 4, 1, 16).U32(77).U32(1);
    EXPECT_EQ(ReadFrame(two, frame), FrameRead::Complete);
    EXPECT_EQ(ReadSingleWord(frame.payload), 77u);

    const std::vector<Bytes> words = {ByteBuilder().U8(1, 2, 3), ByteBuilder().U32(1, 2)};
    for (const Bytes& payload : words)
        EXPECT_FALSE(ReadSingleWord(payload));

    const std::vector<Bytes> joins = {
        ByteBuilder().U32(kKey).Str("Room"),                      // no terminating zero
        ByteBuilder().U32(kKey).U32(0xFFFFFFFF).Text("Room\0"sv), // a count beyond the frame
        ByteBuilder().U32(kKey).Str("Ro\0m\0"sv),                 // a zero inside
        ByteBuilder().U32(kKey).U32(0),                           // no zero at all
        ByteBuilder().U32(kKey).Str("Room\0"sv).U8(0),            // bytes left over
    };
    for (const Bytes& payload : joins)
        EXPECT_FALSE(ReadJoinSession(payload));
    const Bytes join = ByteBuilder().U32(kKey).Str("Room\0"sv);
    EXPECT_EQ(ReadJoinSession(join)->sessionName, "Room");

    const auto answer = [](uint32_t sessions, char marker = 'U') -> Bytes {
        return ByteBuilder().U32(sessions).Str("Default\0"sv).U32(3).U8(marker).U32(7);
    };
    const Bytes good = answer(1);
    const auto hello = ReadHelloAnswer(good);
    ASSERT_TRUE(hello);
    EXPECT_EQ(hello->userID, 7u);
    EXPECT_EQ(hello->sessions[0].name, "Default");
    EXPECT_EQ(hello->sessions[0].userCount, 3u);
    for (const uint32_t sessions : {2u, 65u, 0xFFFFFFFFu})
        EXPECT_FALSE(ReadHelloAnswer(answer(sessions))) << sessions;
    // Without the 'U' the sessions stand and no id is given; a 'U' promises one.
    const std::vector<Bytes> idless = {answer(1, 'X'), ByteBuilder().U32(1).Str("Default\0"sv).U32(3)};
    for (const Bytes& payload : idless) {
        const auto sessionsOnly = ReadHelloAnswer(payload);
        ASSERT_TRUE(sessionsOnly);
        EXPECT_EQ(sessionsOnly->sessionCount, 1u);
        EXPECT_EQ(sessionsOnly->sessions[0].userCount, 3u);
        EXPECT_FALSE(sessionsOnly->userID);
    }
    const std::vector<Bytes> cutShort = {ByteBuilder().U32(1).Str("Default\0"sv).U32(3).U8('U').U16(7),
                                         ByteBuilder().U32(1).Str("Default\0"sv).U16(3)};
    for (const Bytes& payload : cutShort)
        EXPECT_FALSE(ReadHelloAnswer(payload));

    uint32_t count = 0;
    const Bytes list = ByteBuilder().U32(0, 2, 5, 6);
    EXPECT_TRUE(ReadSoundDiffusionList(list, count));
    EXPECT_EQ(count, 2u);
    for (const uint32_t claimed : {3u, 0x40000002u}) {
        const Bytes lying = ByteBuilder().U32(0, claimed, 5, 6);
        EXPECT_FALSE(ReadSoundDiffusionList(lying, count)) << claimed;
    }
    const Bytes sound = ByteBuilder().U32(9).U32(8000 | 1 << 16).U8(1, 2);
    EXPECT_FALSE(ReadSound(sound));

    const Bytes record = UserRecord(5);
    const std::vector<Bytes> records = {
        ByteBuilder().Raw(record).Raw(record), // two records in one frame
        Bytes(record.begin(), record.end() - 1),
        ByteBuilder().Raw(record).U8(0),
    };
    for (const Bytes& payload : records)
        EXPECT_FALSE(ReadMessageRecord(payload));
}

} // namespace
} // namespace Corvane::Testing
