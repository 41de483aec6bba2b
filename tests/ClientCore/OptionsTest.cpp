#include "ClientCore/Engine/Config.h"
#include "ClientCore/Engine/OptionsManager.h"

#include "EngineCore/LowLevel/Core/Text/Localization.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using testing::StartsWith;

class OptionsTest : public KernelFixture {
protected:
    void Start(OptionsManager& options)
    {
        options.SetConfigPath(path.c_str());
        options.SetLogPath((home / "client.log").c_str());
        options.SetShowLog(true);
        options.Init(kernel);
    }

    const std::string path = home / "VZRClient.cfg";
};

TEST_F(OptionsTest, ConfigLinesAreTrimmedSkippedOrKept)
{
    WriteText(path, "[Section=1\n A \t= 12 apples\nno equals\nB=x=y\nC=-3\r\n\n[D=4\nA=again\n=\nUnended=1");
    Config config(true);
    EXPECT_EQ(config.GetInt("A"), 12);
    EXPECT_EQ(config.GetInt("B"), 0);
    EXPECT_EQ(config.GetInt("C"), -3);
    EXPECT_EQ(config.GetInt("Unended"), std::nullopt);

    config.SetInt("A", 5);
    config.Set("E", "new");
    EXPECT_EQ(config.Write(), 7u);
    EXPECT_EQ(ReadText(path), "A=5\nB=x=y\nC=-3\r\n[D=4\nA=again\n=\nE=new\n");
}

TEST_F(OptionsTest, ConfigHoldsAtMost64Records)
{
    std::string text;
    for (int i = 0; i < 70; ++i)
        text += "Key" + std::to_string(i) + "=1\n";
    WriteText(path, text);
    Config config(true);
    EXPECT_EQ(config.GetRecordCount(), 64u);
    EXPECT_TRUE(config.SetInt("Key63", 2));
    EXPECT_FALSE(config.SetInt("Key64", 2));
}

TEST_F(OptionsTest, ValuesAreCorrectedAndForeignKeysSurviveARun)
{
    WriteText(path, "Foreign=kept\nSoundLevel=-30\nMusicLevel=-99999999999\nRenderLevel=-1\nAALevel=4\nShadowLevel=1\n"
                    "ResWidth=65836\nEmptyCacheOnQuit=2\nShowLog=0\nPluginAuthorityFile=/etc/roots.pem\n");
    {
        OptionsManager options;
        Start(options);
    }
    EXPECT_THAT(ReadText(path),
                StartsWith("Foreign=kept\nSoundLevel=30\nMusicLevel=100\nRenderLevel=2\nAALevel=0\nShadowLevel=1\n"
                           "ResWidth=300\nEmptyCacheOnQuit=0\nShowLog=0\n"));
    EXPECT_EQ(FileContext::Get().pluginAuthorityFile, "/etc/roots.pem");
    EXPECT_FALSE(std::filesystem::exists(home / "client.log"));
}

TEST_F(OptionsTest, ARunMakesNoFileUnlessItHasToLowerTheRenderLevel)
{
    const auto run = [&](auto action) {
        OptionsManager options;
        Start(options);
        action(options);
    };
    run([](OptionsManager&) {});
    EXPECT_FALSE(std::filesystem::exists(path));

    run([](OptionsManager& options) { options.LowerRenderLevelForNextStart(); });
    EXPECT_THAT(ReadText(path), StartsWith("RenderLevel=1\nForcedFailsafe=1\n"));
    run([](OptionsManager& options) { options.SetFailSafeForced(true); });
    EXPECT_THAT(ReadText(path), StartsWith("RenderLevel=0\n"));
}

TEST_F(OptionsTest, MessagesAreInstalledInEachLanguage)
{
    OptionsManager options;
    Start(options);
    const Localization& texts = *kernel.GetLocalization();
    EXPECT_EQ(texts.GetLanguageCount(), 3u);
    EXPECT_EQ(texts.GetString(texts.FindLanguage("FR"), "Menu_Options", "FullScreen"), "Plein \351cran");
    EXPECT_EQ(texts.GetString(texts.FindLanguage("US"), "OrmelLauncher", "Quitter"), "Quit");
    EXPECT_EQ(texts.GetString(3, "About", "Version"), String("ver. ") + kClientVersion);
}

} // namespace
} // namespace Corvane::Testing
