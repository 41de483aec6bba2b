#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "authoring/AIModelWriter.h"
#include "authoring/GameWriter.h"
#include "support/KernelFixture.h"
#include "support/SceneTesting.h"

#include <gmock/gmock.h>

#include <set>

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;

class GameFileTest : public KernelFixture {
protected:
    GameFileTest()
    {
        Authoring::AIModelWriter("Main").Save(home.Path());
        Authoring::AIModelWriter("Menu").Save(home.Path());
        ByteBuilder()
            .Str("VhI")
            .U32(0)
            .U8(5, 0, 0, 0)
            .U32(0, 0)
            .Section(ObjectRecord().Build())
            .Save(home / "Models/Hero.mdo");
    }

    // Everything that a file of the version can hold.
    ByteBuilder FullFile(int version)
    {
        ByteBuilder info = ByteBuilder().U32(77);
        if (version > 12)
            info.Str("about").U8(9);

        ByteBuilder file = ByteBuilder().Header(version, "VhI");
        sectionStarts.clear();
        const auto section = [&]() -> ByteBuilder& { return sectionStarts.insert(file.Size()), file.Begin(); };
        if (version >= 16)
            file.Raw(info);
        version > 7 ? file.U32(3).Str("Main").Str("").Str("Menu") : file.Str("Main");
        if (version < 4)
            file.Str("skipped");
        if (version > 2)
            file.Str("Hero").Str("");
        file.U32(2);
        for (const char* scene : {"One", "Two"})
            version > 9 ? file.Str(scene).U32(3) : file.Str(scene);
        if (version > 4)
            file.U32(2).U8(1).Str("Stone").U8(1).Str("Stone");
        if (version > 6)
            file.U32(2).Str("a.txt").Str("a.txt");
        if (version > 8)
            section().U32(1).Str("title").U8(2).Str("Quest").End();
        if (version > 11) {
            section().U32(3, 1, 2, 0, 1, 2, 1, 2, 512, 0, 4, 1, 0);
            version > 13 ? file.U32(16).F32(-0.5).End() : file.End();
        }
        if (version > 5)
            section().U8(0, 1).Str("note").U32(0xBAD).End();
        if (version > 10 && version < 16)
            file.Raw(info);
        if (version > 14)
            section().U32(1).Str("Physics").End();
        return file;
    }

    Ref<Game> Load(const Bytes& bytes)
    {
        const std::string name = "Game" + std::to_string(++m_count);
        WriteBytes(home / ("Games/" + name + ".gam"), bytes);
        return factory.CreateGame(name);
    }

    GameFactory& factory = *kernel.GetGameFactory();
    std::set<size_t> sectionStarts; // of the last full file

private:
    int m_count = 0;
};

TEST_F(GameFileTest, EveryVersionGivesItsContent)
{
    for (int version = 1; version <= 17; ++version) {
        SCOPED_TRACE(version);
        log.Clear();
        const Ref<Game> game = Load(FullFile(version));
        ASSERT_TRUE(game);
        EXPECT_EQ(log.Contains("more recent format"), version > 16);
        EXPECT_EQ(log.Contains("deprecated feature"), version > 2);

        const Game::Manifest& manifest = game->GetManifest();
        EXPECT_EQ(manifest.format, ResourceFormat::I);
        EXPECT_EQ(manifest.applicationID, version > 10 ? 77u : 0u);
        EXPECT_EQ(Game::ReadApplicationID(Bytes(FullFile(version))), manifest.applicationID);
        EXPECT_EQ(manifest.infoText, version > 12 ? "about" : "");
        EXPECT_EQ(manifest.resources.GetCount(), version > 4);
        EXPECT_EQ(manifest.editionData.GetCount(), version > 5);
        EXPECT_EQ(manifest.files.GetCount(), version > 6);
        EXPECT_EQ(manifest.nativePlugins.GetCount(), version > 14);
        EXPECT_TRUE(game->GetReferencedScene(Crc32::Compute("Two")));

        std::vector<uint32_t> options;
        for (const uint32_t number : {1, 4, 9, 10, 11, 12, 13, 16, 17, 18, 19, 20, 21})
            options.push_back(game->GetOption(GameOption(number)));
        EXPECT_THAT(options, version > 11 ? ElementsAre(3, 1, 2, 0, 1, 2, 1, 2, 512, 0, 4, 1, 0)
                                          : ElementsAre(1, 0, 0, 1, 2, 0, 0, 4, 1024, 1, 0, 0, 1));
        EXPECT_EQ(game->GetOption(GameOption(23)), version > 13 ? 16u : version > 11 ? 8u : 2u);
        EXPECT_EQ(std::bit_cast<float>(game->GetOption(GameOption(24))), version > 13 ? -0.5f : 0.0f);

        ASSERT_TRUE(game->Start());
        GamePlayer& user = *game->GetCurrentPlayer();
        EXPECT_EQ(user.GetAIController().GetAIInstanceCount(), version > 7 ? 2u : 1u);
        EXPECT_EQ(user.GetMainObject() != nullptr, version > 2);
        EXPECT_EQ(user.GetOrAddEnvironmentVariable("title")->GetStringValue(), version > 8 ? "Quest" : "");
    }
}

TEST_F(GameFileTest, ABrokenFileFailsAndLeavesNothing)
{
    for (const int version : {3, 15, 16}) {
        const Bytes whole = FullFile(version);
        EXPECT_EQ(Game::ReadApplicationID(std::span(whole).first(20)), version == 16 ? 77u : 0u);
        EXPECT_EQ(Game::ReadApplicationID(std::span(whole).first(whole.size() - 1)), version > 10 ? 77u : 0u);
        for (size_t size = 0; size < whole.size(); ++size) {
            // Whole sections may be absent from the end, but not the info that version 15 keeps behind the first three.
            const bool loads = sectionStarts.contains(size) && (version == 16 || size == *sectionStarts.rbegin());
            EXPECT_EQ(bool(Load({whole.begin(), whole.begin() + size})), loads) << version << " cut to " << size;
        }
    }
    EXPECT_FALSE(Load(ByteBuilder().Header(8).U32(0xFFFFFFFF).Fill(64)));

    log.Clear();
    EXPECT_FALSE(Load(ByteBuilder().Header(16, "Bad").Fill(64)));
    EXPECT_FALSE(factory.CreateGame(""));
    EXPECT_FALSE(factory.CreateGame("Missing"));
    EXPECT_TRUE(log.Contains("bad magic number") && log.Contains("empty file name") && log.Contains("Cannot open"));
    EXPECT_TRUE(factory.GetGames().empty());
    EXPECT_EQ(CountLivingObjects(), 0u);
}

TEST_F(GameFileTest, AWrittenGameLoadsOnceWithoutItsEmptyNames)
{
    const Authoring::GameWriter writer{.name = "Demo",
                                       .applicationID = 5,
                                       .userAIModels = {"Main"},
                                       .scenes = {"", "One", "One"},
                                       .numberVariables = {{"lives", 3}},
                                       .options = {{17, 256}}};
    WriteText(home / writer.GetPath(), writer.Build());
    const Ref<Game> game = factory.CreateGame("Demo");
    ASSERT_TRUE(game);
    EXPECT_EQ(factory.CreateGame("Demo"), game);
    EXPECT_THAT(log.Problems(), ElementsAre("Invalid Scene reference, discarding it"));
    EXPECT_EQ(game->GetManifest().applicationID, 5u);
    EXPECT_EQ(game->GetOption(GameOption::DynamicShadowsBufferSize), 256u);
    EXPECT_EQ(game->GetOrAddEnvironmentVariable("lives")->GetNumberValue(), 3);

    for (const auto& [path, folder] : {std::pair("a\\b/c.qmk", "a/b/"), {"/c.qmk", "/"}, {"c.qmk", "./"}}) {
        game->SetApplicationPath(path);
        EXPECT_EQ(game->GetApplicationFolder().View(), folder);
    }
}

TEST_F(GameFileTest, TheWriterStoresQualitiesAsTheOptionsThatTheySet)
{
    using enum GameOption;
    const Authoring::GameWriter writer{.name = "Tuned", .options = {{1, 3}, {2, 2}, {19, 8}}};
    WriteText(home / writer.GetPath(), writer.Build());
    const Ref<Game> game = factory.CreateGame("Tuned");
    ASSERT_TRUE(game);
    EXPECT_EQ(game->GetOption(TexturesAnisotropyLevel), 8u);
    EXPECT_EQ(game->GetOption(DynamicShadowsBufferCount), 3u);
    EXPECT_EQ(game->GetOption(DynamicShadowsScreenSpaceBlur), 1u);
    EXPECT_EQ(game->GetOption(DynamicShadowsPCFSampleCount), 8u);

    for (const auto& [number, value] : {std::pair(2u, 0u), {3u, 1u}, {25u, 0u}}) {
        const Authoring::GameWriter unwritable{.name = "Lost", .options = {{number, value}}};
        EXPECT_THROW(unwritable.Build(), std::runtime_error) << number;
    }
}

} // namespace
} // namespace Corvane::Testing
