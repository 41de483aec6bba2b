#include "ClientCore/Game/GameManager.h"

#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "authoring/GameWriter.h"
#include "support/ByteBuilder.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>
#include <zlib.h>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using namespace std::string_view_literals;
using Status = GamePlayer::VariableStatus;
using Type = AIVariable::Type;

Bytes MakeSaveFile(uint8_t format, const Bytes& payload)
{
    Bytes packed(compressBound(payload.size()));
    uLongf size = packed.size();
    compress(packed.data(), &size, payload.data(), payload.size());
    return ByteBuilder().U8(format).U32(payload.size()).Raw({packed.data(), size});
}

Bytes MakeScoreFile(float score)
{
    return MakeSaveFile(2, ByteBuilder().U32(1).Str("score\0"sv).U8(1).F32(score));
}

class GameManagerTest : public KernelFixture {
protected:
    GameManagerTest()
    {
        const Authoring::GameWriter writer{.name = "Test", .applicationID = 0xBEEF};
        WriteText(home / writer.GetPath(), writer.Build());
        game = kernel.GetGameFactory()->CreateGame("Test");
        manager.SetNetworkManager(&network);
        manager.InitGame(game, "");
    }

    GamePlayer& Player() const { return *game->GetCurrentPlayer(); }
    AIHashTable& Variables() const { return Player().GetEnvironment().variables; }
    void Set(std::string_view name, auto value) { Player().SetEnvironmentVariable(name, AIVariable(value)); }
    const AIVariable& Get(std::string_view name) const { return *Player().GetOrAddEnvironmentVariable(name); }

    Ref<Game> game;
    NetworkManager network;
    GameManager manager;
};

TEST_F(GameManagerTest, ASavedEnvironmentInflatesWithPlainZlibAndLoadsBack)
{
    Set("n", 1.5f);
    Set("on", true);
    Set("text", "line\n");
    Player().GetOrAddEnvironmentVariable("table")->SetTableValue({AIVariable(1.0f)});
    ASSERT_TRUE(game->SaveCurrentUserEnvironment());

    ByteBuilder payload;
    payload.U32(4).Str("n\0"sv).U8(1).F32(1.5).Str("on\0"sv).U8(3, 1);
    payload.Str("text\0"sv).U8(2).Str("line\n\0"sv).Str("table\0"sv).U8(4);
    const Bytes file = ReadBytes(home / "Saves/Default.qms");
    ASSERT_GT(file.size(), 5u);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 5), ByteBuilder().U8(2).U32(payload.Size()).Get());
    Bytes inflated(payload.Size());
    uLongf size = inflated.size();
    ASSERT_EQ(uncompress(inflated.data(), &size, file.data() + 5, file.size() - 5), Z_OK);
    EXPECT_EQ(inflated, payload.Get());

    Set("unsaved", 1.0f);
    ASSERT_TRUE(game->LoadCurrentUserEnvironment("Default"));
    EXPECT_EQ(Variables().GetCount(), 4u);
    EXPECT_EQ(Get("n").GetNumberValue(), 1.5f);
    EXPECT_TRUE(Get("on").GetBooleanValue());
    EXPECT_EQ(Get("text").GetStringValue(), "line\n");
    EXPECT_EQ(Get("table").GetType(), Type::Nil);
}

TEST_F(GameManagerTest, AnEmptyEnvironmentLoadsWithItsPlaceholder)
{
    ASSERT_TRUE(game->SaveCurrentUserEnvironment());
    ASSERT_TRUE(game->LoadCurrentUserEnvironment("Default"));
    EXPECT_THAT(Variables().GetKeys(), testing::ElementsAre("__Dummy__"));
}

TEST_F(GameManagerTest, ACutOrCorruptedFileFailsTheLoad)
{
    const Bytes good = MakeScoreFile(3);
    std::vector<Bytes> files = {
        MakeSaveFile(2, ByteBuilder().U32(0xFFFFFFFF).Str("a\0"sv).U8(0)),
        MakeSaveFile(2, ByteBuilder().U32(1, 0xFFFFFFF0).Text("name")),
        MakeSaveFile(1, ByteBuilder().Text("<VE><V")),
    };
    for (size_t size = 0; size < good.size(); ++size)
        files.emplace_back(good.begin(), good.begin() + size);
    files.push_back(good);
    files.back()[good.size() / 2] ^= 0x10;

    for (const Bytes& file : files) {
        WriteBytes(home / "Saves/Broken.qms", file);
        EXPECT_FALSE(game->LoadCurrentUserEnvironment("Broken")) << testing::PrintToString(file);
        EXPECT_TRUE(Variables().IsEmpty());
    }
    EXPECT_TRUE(log.Contains("Corrupted local player environment " + home / "Saves/Broken.qms"));
}

// The fallbacks are relative to wherever the player was started, and are not where the game will save.
TEST_F(GameManagerTest, AMissingEnvironmentIsToldByTheSaveFolder)
{
    EXPECT_FALSE(game->LoadCurrentUserEnvironment("Records"));
    EXPECT_EQ(log.Problems(),
              LogCapture::Lines({"Failed to load local player environment " + home / "Saves/Records.qms."}));
}

TEST_F(GameManagerTest, PatternsSaveAndLoadOnlyTheirVariables)
{
    Set("kept", 1.0f);
    EXPECT_TRUE(game->SaveCurrentUserEnvironment());
    Player().ClearEnvironment();
    for (const char* name : {"score", "scoreMax", "Score"})
        Set(name, 2.0f);
    ASSERT_TRUE(game->SaveCurrentUserEnvironmentVariable("score*"));

    Player().ClearEnvironment();
    Set("scoreNew", 3.0f);
    Set("score", 3.0f);
    ASSERT_TRUE(game->LoadCurrentUserEnvironmentVariable("score*"));
    EXPECT_THAT(Variables().GetKeys(), testing::ElementsAre("score", "scoreMax", "scoreNew"));
    EXPECT_EQ(Get("score").GetNumberValue(), 2.0f);
    EXPECT_EQ(Player().GetEnvironmentVariableStatus("score"), Status::Ready);
    EXPECT_EQ(Player().GetEnvironmentVariableStatus("scoreNew"), Status::None);

    EXPECT_TRUE(game->LoadCurrentUserEnvironment("Default"));
    EXPECT_THAT(Variables().GetKeys(), testing::ElementsAre("kept", "score", "scoreMax"));
}

TEST_F(GameManagerTest, NamesCannotLeaveTheSaveFolder)
{
    WriteBytes(home / "Outside.qms", MakeScoreFile(1));
    std::filesystem::create_directories(home / "Saves/slot");
    for (const char* name : {"../Outside", "slot/../../Outside"}) {
        EXPECT_FALSE(game->LoadCurrentUserEnvironment(name));
        Set("score", 2.0f);
        EXPECT_FALSE(game->SaveCurrentUserEnvironment());
        EXPECT_FALSE(game->SaveCurrentUserEnvironmentVariable("score"));
        EXPECT_EQ(Player().GetEnvironmentVariableStatus("score"), Status::Ready);
        EXPECT_FALSE(manager.SavePlayerFile(Player(), String(name) + ".qms", Buffer(Bytes{1})));
    }
    EXPECT_EQ(ReadBytes(home / "Outside.qms"), MakeScoreFile(1));

    EXPECT_TRUE(manager.SavePlayerFile(Player(), "slot/shot..tga", Buffer(Bytes{1})));
    EXPECT_EQ(ReadBytes(home / "Saves/slot/shot..tga"), Bytes{1});
}

TEST_F(GameManagerTest, OlderPlacesAreSearchedInTheirOrder)
{
    namespace fs = std::filesystem;
    const TemporaryFolder workingFolder;
    const fs::path previous = fs::current_path();
    fs::current_path(workingFolder.Path());

    WriteBytes(".save/z/Old.qms", MakeScoreFile(-1));
    fs::last_write_time(".save/z/Old.qms", fs::file_time_type::clock::now() - std::chrono::hours(1));
    network.SetPlayerMode(PlayerMode::Embedded);
    EXPECT_FALSE(game->LoadCurrentUserEnvironment("Old"));
    network.SetPlayerMode(PlayerMode::Standalone);

    const std::string lastToFirst[] = {
        ".save/a",         ".save/000000000000000010/0", ".save/000000000000000010",
        ".saves/0000beef", home / ".saves/0000beef",     home / "Saves",
    };
    for (float score = 1; const std::string& folder : lastToFirst) {
        WriteBytes(folder + "/Old.qms", MakeScoreFile(score));
        EXPECT_TRUE(game->LoadCurrentUserEnvironment("Old"));
        EXPECT_EQ(Get("score").GetNumberValue(), score++) << folder;
    }
    fs::current_path(previous);
}

TEST_F(GameManagerTest, XMLEnvironmentsAreReadFromFilesAndDocuments)
{
    const std::string environment = R"(<Environnement userId="0" name="Old"><Var type="NUMBER" name="a">2.5e1</Var>
        <V t="3" n="b">1</V><V t="4" n="c"><V t="2">x &amp; y</V><V t="4"><V t="1">7</V></V></V>
        <V t="TABLE" n="d">1</V><V t="1">9</V><Other t="1" n="e">1</Other></Environnement>)";
    const auto expectValues = [&] {
        EXPECT_EQ(Player().GetEnvironment().name, "Old");
        EXPECT_EQ(Get("a").GetNumberValue(), 25);
        EXPECT_TRUE(Get("b").GetBooleanValue());
        const AITable* table = Get("c").GetTableValue();
        ASSERT_TRUE(table && table->GetCount() == 2);
        EXPECT_EQ((*table)[0].GetStringValue(), "x & y");
        EXPECT_EQ((*(*table)[1].GetTableValue())[0].GetNumberValue(), 7);
    };

    for (const std::string& document :
         {R"(<R><VE i="9"><V t="1" n="stranger">1</V></VE></R>)" + std::string(), "<R>" + environment + "</R>"}) {
        ASSERT_TRUE(manager.SetPendingEnvironment(document.c_str()));
        manager.Update();
    }
    EXPECT_EQ(Variables().GetCount(), 3u);
    expectValues();

    WriteBytes(home / "Saves/Old.qms", MakeSaveFile(1, ByteBuilder().Text(environment)));
    ASSERT_TRUE(game->LoadCurrentUserEnvironment("Old"));
    expectValues();
}

TEST_F(GameManagerTest, OnlyRemoteUsersOwnTheirPlayers)
{
    manager.AddNewGameUser(0, 11);
    manager.AddNewGameUser(7, 12);
    manager.AddNewGameUser(7, 13);
    manager.AddNewGameUser(8, 14);
    EXPECT_EQ(manager.GetGameUserSceneID(0), 0u);
    EXPECT_EQ(manager.GetGameUserSceneID(7), 13u);

    manager.InitGame(game, "");
    ASSERT_EQ(game->GetPlayers().size(), 3u);
    EXPECT_FALSE(game->GetPlayer(7)->IsLocal());
    EXPECT_EQ(game->GetPlayer(7)->GetSceneID(), 13u);

    manager.GetOrCreateGameUser(0)->removeRequested = true;
    manager.GetOrCreateGameUser(7)->removeRequested = true;
    manager.Update();
    EXPECT_TRUE(game->GetPlayer(0) && !game->GetPlayer(7) && game->GetPlayer(8));
}

TEST_F(GameManagerTest, AQueuedHUDCallWaitsWhileItsActionRuns)
{
    HUDTree& tree = *Player().GetHUDTree();
    HUDAction& busy = *tree.CreateAction("busy");
    busy.CommandBegin(HUDCommandType::Sleep);
    busy.CommandPushNumber(1000);
    busy.CommandEnd();
    HUDAction& next = *tree.CreateAction("next");
    tree.CallAction(&busy);
    const String texts[] = {"\"x\"", "2"};
    manager.QueueActionCall(ActionCall::FromTexts("busy", texts));
    manager.QueueActionCall(ActionCall::FromTexts("missing", {}));
    manager.QueueActionCall(ActionCall::FromTexts("next", {}));

    manager.Update();
    EXPECT_TRUE(log.Contains("Action busy already running"));
    EXPECT_FALSE(log.Contains("No Action found named missing"));
    EXPECT_FALSE(tree.IsActionRunning(&next));

    tree.StopAction(&busy, false);
    manager.Update();
    EXPECT_TRUE(tree.IsActionRunning(&busy) && tree.IsActionRunning(&next));
    EXPECT_EQ(busy.GetCallArgument(0)->GetString(), "x");
    EXPECT_EQ(busy.GetCallArgument(1)->GetNumber(), 2.0f);
    EXPECT_TRUE(log.Contains("No Action found named missing"));
    EXPECT_TRUE(log.Contains("Lua call : busy : \"x\", 2 "));
}

TEST(ActionCallTest, TextsBecomeValues)
{
    const String texts[] = {"\"true\"", "true", "1.5", "\"", "fifth"};
    const ActionCall call = ActionCall::FromTexts("show", texts);
    ASSERT_EQ(call.arguments.GetCount(), 4u);
    EXPECT_EQ(call.arguments[0].GetStringValue(), "true");
    EXPECT_TRUE(call.arguments[1].GetBooleanValue());
    EXPECT_EQ(call.arguments[2].GetNumberValue(), 1.5f);
    EXPECT_EQ(call.arguments[3].GetStringValue(), "");

    EXPECT_EQ(ActionCall::FromList("setScore", 2, "1,abc")->description, "setScore(1, abc)");
    EXPECT_EQ(ActionCall::FromList("setScore", 2, "1")->description, "setScore(1)");
    EXPECT_EQ(ActionCall::FromList("setScore", 2, ",x")->arguments[0].GetType(), Type::String);
    EXPECT_FALSE(ActionCall::FromList("setScore", 5, "1"));
}

} // namespace
} // namespace Corvane::Testing
