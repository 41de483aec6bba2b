#include "ClientCore/ClientFixture.h"

#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/PluginExtractor.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/DrivenClock.h"
#include "support/TestImages.h"

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

class ClientEngineTest : public ClientFixture {};

TEST_F(ClientEngineTest, DoesNothingWithoutAnEngine)
{
    ClientEngine_StartUp(nullptr, "Game.qmk", nullptr);
    ClientEngine_OnMouseButtonDown();
    ClientEngine_Pause(true);
    EXPECT_FALSE(ClientEngine_RunOneFrame());
    EXPECT_FALSE(ClientEngine_ShouldQuit());
    EXPECT_FALSE(ClientEngine_PostAIEvent("Main", "onEvent", 0, nullptr));
    EXPECT_FALSE(kernel.IsInitialized());
}

TEST_F(ClientEngineTest, ASecondEngineLeavesTheFirstAlone)
{
    Play();
    EXPECT_FALSE(ClientEngine_Create(packs.Path().c_str()));
    EXPECT_TRUE(ClientEngine_RunOneFrame());
}

TEST_F(ClientEngineTest, RunsAPackUntilItsScriptQuitsAndFreesEverything)
{
    const auto play = [&] {
        Play(MainModel().Handler("onInit", "log.message('in ', application.getPackDirectory()) application.quit()"));
        EXPECT_FALSE(ClientEngine_ShouldQuit());
        EXPECT_FALSE(ClientEngine_RunOneFrame());
        EXPECT_TRUE(ClientEngine_ShouldQuit());
        EXPECT_STREQ(ClientEngine_GetFailure(), "");
        ClientEngine_Shutdown();
        return Memory::GetUsedMemory();
    };
    const size_t usedAfterFirstRun = play();
    EXPECT_EQ(play(), usedAfterFirstRun);
    EXPECT_THAT(ReadText(home / "VZRClient.log"), HasSubstr("in " + packs.Path().string()));
    EXPECT_THAT(log.Problems(), ElementsAre());
}

// The kernel closes what is left open only after the client's log has closed.
TEST_F(ClientEngineTest, TheMainPackIsClosedWithinTheLogWhenTheGameQuitsAndWhenTheHostEndsTheClient)
{
    for (const bool gameQuits : {true, false}) {
        SCOPED_TRACE(gameQuits ? "the game quits" : "the host ends the client");
        Play(MainModel().Handler("onInit", gameQuits ? "application.quit()" : ""));
        if (gameQuits) {
            EXPECT_FALSE(ClientEngine_RunOneFrame());
            ASSERT_TRUE(ClientEngine_ShouldQuit());
            EXPECT_FALSE(ClientEngine_RunOneFrame());
        }
        ClientEngine_Shutdown();
        const std::string text = ReadText(home / "VZRClient.log");
        const std::string closed = "Closed PAK '" + packs / "VZRMain.qmk" + "'";
        const size_t at = text.find(closed);
        EXPECT_NE(at, text.npos);
        EXPECT_EQ(text.find(closed, at + 1), text.npos) << "closed twice";
    }
}

TEST_F(ClientEngineTest, AStartUpPackLaunchesThePackThatItIsToldAbout)
{
    const std::string main = SavePack(MakeGamePack(MainModel()), "<Tom & Jerry's>.qmk");
    const std::string startUp = "file://" + SavePack(MakeStartUpPack(), "VZRStartup.qmk");
    Create();
    ClientEngine_StartUp(startUp.c_str(), main.c_str(), nullptr);

    RunFrames(2);
    EXPECT_EQ(GetGame().GetName(), "StartUp");
    EXPECT_EQ(GetPlayer().GetEnvironment().name, "Startup");
    EXPECT_EQ(GetText("VZRStartUpOptions.ConfigURI"), "none");
    RunFrames(1);
    EXPECT_EQ(GetGame().GetName(), "Test");
    EXPECT_EQ(GetGame().GetFrameCount(), 1u);
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(ClientEngineTest, ALaunchEnvironmentArrivesBeforeTheFirstFrameOrIsGivenUp)
{
    const std::string document = R"(<Env><VE i="0" n="Launch"><V t="2" n="level">reef</V></VE></Env>)";
    WriteText(packs / "good.xml", document);
    WriteText(packs / "bad.xml", document.substr(0, 30));
    const std::string pack =
        "file://" +
        SavePack(MakeGamePack(MainModel().Handler("onInit", R"(application.setCurrentUserEnvironmentVariable("seen",
                                                 application.getCurrentUserEnvironmentVariable("level") or "nothing"))")));
    const std::pair<std::string, const char*> cases[] = {
        {document, "reef"},
        {"file://" + packs / "good.xml", "reef"},
        {document.substr(0, 30), "nothing"},
        {"file://" + packs / "bad.xml", "nothing"},
        {"file://" + packs / "missing.xml", "nothing"},
        {"http://127.0.0.1:1/environment", "nothing"}, // no server listens there
    };
    for (const auto& [environment, seen] : cases) {
        SCOPED_TRACE(environment);
        Create();
        log.Clear();
        kernel.LaunchPack(pack.c_str(), environment.c_str());
        RunFrames(3);
        RunFramesUntil([&] { return !GetText("seen").empty(); });
        EXPECT_EQ(GetText("seen"), seen);
        EXPECT_EQ(log.Problems().empty(), GetText("seen") == "reef");
    }
}

TEST_F(ClientEngineTest, APackThatCannotBeLoadedEndsTheRunAndSaysWhy)
{
    WriteText(packs / "Text.qmk", "This is no pack.");
    SavePack(Authoring::PackWriter().Add("Games/Test.gam", "This is no game."), "Broken.qmk");
    for (const auto& [name, cause] :
         {std::pair("Text.qmk", ": Cannot open the pack"), std::pair("Broken.qmk", ": Cannot load Application")}) {
        Create();
        ClientEngine_StartUp(nullptr, (packs / name).c_str(), nullptr);
        RunFrames(1);
        EXPECT_FALSE(ClientEngine_RunOneFrame());
        EXPECT_TRUE(ClientEngine_ShouldQuit());
        EXPECT_EQ(ClientEngine_GetFailure(), packs / name + cause);
    }
}

TEST_F(ClientEngineTest, ThePluginsThatTheApplicationPackCarriesLoadAndNoOtherLibrary)
{
    // Already in the plug-in folder when the pack opens, as a cached file sent there could be.
    WriteBytes(home / "1a2b/Plugins/Planted.so", ReadBytes(CURRENT_PLUGIN));
    Authoring::PackWriter pack = MakeGamePack(MainModel().Handler("onInit", R"(
        log.message('answer ', sample.kAnswer, ', planted ', tostring(application.registerNativePlugin('Planted.so'))))"),
                                              {.name = "Test", .applicationID = 0x1A2B, .nativePlugins = {"Sample"}});
    pack.Add("Plugins/Sample/Contents/Manifest.xml", "<manifest></manifest>\n")
        .Add("Plugins/Sample/Contents/" + std::string(kPluginPlatformName) + "/Sample.so", ReadBytes(CURRENT_PLUGIN));
    Create();
    ClientEngine_StartUp(nullptr, SavePack(pack).c_str(), nullptr);
    RunFrames(2);
    EXPECT_THAT(ReadText(home / "VZRClient.log"), HasSubstr("answer 42, planted false"));
}

TEST_F(ClientEngineTest, APausedGameStillSavesAtShutdown)
{
    Play(MainModel().Handler("onApplicationWillQuit", R"(
        application.setCurrentUserEnvironmentVariable("farewell", "bye")
        application.saveCurrentUserEnvironment())"));
    ClientEngine_Pause(true);
    EXPECT_FALSE(ClientEngine_ShouldQuit());

    Play(MainModel().Handler("onInit", "application.loadCurrentUserEnvironment('Default')"));
    EXPECT_EQ(GetText("farewell"), "bye");
}

TEST_F(ClientEngineTest, AScriptsScreenshotGoesToTheSaveFolder)
{
    Play(MainModel().Handler("onInit", R"(
        application.saveCurrentUserScreen("small.BMP", 10, 6)
        application.saveCurrentUserScreen("whole.tga", 64, 6)
        application.saveCurrentUserScreen("bare", 0, 0))"));

    std::map<std::string, Bytes> saved;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path())) {
        if (entry.is_regular_file())
            saved[entry.path().filename()] = ReadBytes(entry.path());
    }
    EXPECT_FALSE(saved.contains("bare") || saved.contains("bare.tga"));
    EXPECT_EQ(MagickDecode(saved["small.BMP"], "bmp", 3).height, 6u);
    EXPECT_EQ(MagickDecode(saved["whole.tga"], "tga", 3).height, 48u); // one side is the screen's, so none is resized
}

TEST_F(ClientEngineTest, AScreenshotBecomesATextureThatTheNextOneReplaces)
{
    Play(MainModel().Handler("onInit", "application.saveCurrentUserViewportToTexture('Shot', 16, 8)"));
    const Ref<GFXTexture> texture = kernel.GetResourceFactory()->GetResource<GFXTexture>("Shot");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 16);

    EXPECT_TRUE(GetGame().SaveScreenshot("Shot.tga", true, 32, 4));
    EXPECT_EQ(texture->GetWidth(), 32);
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(ClientEngineTest, SettingsReachTheDevicesBeforeAndAfterTheyExist)
{
    Play();
    GFXDevice& device = *kernel.GetGFXDevice();
    EXPECT_EQ(device.GetRenderTarget()->GetHeight(), 48);
    ClientEngine_SetSurface(nullptr, 4, 8, 36, 24);
    EXPECT_EQ(device.GetRenderTarget()->GetWidth(), 32);

    // Full screen keeps a new view for later.
    GetGame().SetOption(GameOption::Fullscreen, 1);
    ClientEngine_SetSurface(nullptr, 0, 0, 20, 10);
    EXPECT_EQ(device.GetRenderTarget()->GetWidth(), 32);
    ClientEngine_SetFullscreen(false);
    EXPECT_EQ(device.GetRenderTarget()->GetWidth(), 20);
    EXPECT_EQ(GetGame().GetOption(GameOption::Fullscreen), 0u);

    for (const auto& [code, degrees] : {std::pair(1u, -90), {2, 180}, {3, 90}, {4, 90}}) {
        ClientEngine_SetViewportRotation(code);
        EXPECT_EQ(ClientEngine_GetViewportRotation(), code);
        EXPECT_EQ(device.GetOptions().screenRotation, degrees);
    }
}

TEST_F(ClientEngineTest, TheConfigurationAndTheGamesOptionsReachTheRendererAndTheDevice)
{
    using enum GameOption;
    WriteText(home / "VZRClient.cfg", "ShadowLevel=1\n");
    Play();
    const RendererShadowManager& shadows = kernel.GetMainRenderer()->GetShadowManager();
    EXPECT_FALSE(shadows.IsEnabled());
    GetGame().SetOption(DynamicShadowsQuality, 2);
    EXPECT_TRUE(shadows.IsEnabled());

    const DeviceOptions& options = kernel.GetGFXDevice()->GetOptions();
    const GFXDeviceCapabilities& can = kernel.GetGFXDevice()->GetCapabilities();
    EXPECT_EQ(options.maxAnisotropy, std::min(2u, can.maxAnisotropy));
    GetGame().SetOption(TexturesQuality, 3);
    GetGame().SetOption(TexturesAnisotropyLevel, 3);
    EXPECT_EQ(options.maxAnisotropy, std::min(8u, can.maxAnisotropy));
    GetGame().SetOption(TexturesMipmapBias, std::bit_cast<uint32_t>(-1000.0f));
    EXPECT_EQ(options.mipmapLodBias, -can.maxMipmapBias);
}

TEST_F(ClientEngineTest, TheFourthFailedRenderEndsTheRunAndLowersTheNextOnesLevel)
{
    // The pacing of frames is a step of rendering that a test can make fail.
    struct FaultyClock : DrivenClock {
        void Sleep(double) override { throw std::exception(); }
    } clock;
    WriteText(home / "VZRClient.cfg", "Foreign=kept\n");
    Play();
    GetGame().GetClock().SetMinFrameTime(0.05f);
    for (int frame = 0; frame < 3; ++frame)
        EXPECT_TRUE(ClientEngine_RunOneFrame());
    EXPECT_TRUE(log.Contains("Unhandled exception during render"));
    EXPECT_FALSE(kernel.GetMainRenderer()->GetShadowManager().IsEnabled());

    EXPECT_FALSE(ClientEngine_RunOneFrame());
    EXPECT_THAT(ClientEngine_GetFailure(), HasSubstr("rendering keeps failing"));
    ClientEngine_Shutdown();
    EXPECT_THAT(ReadText(home / "VZRClient.cfg"), HasSubstr("Foreign=kept\nRenderLevel=1\nForcedFailsafe=1\nResWidth"));
}

TEST_F(ClientEngineTest, TheHostPlaysExternalMovies)
{
    std::string played;
    Create();
    ClientEngine_SetPlayMovieCallback([](const char* path, void* to) { return *(std::string*)to = path, true; },
                                      &played);
    const auto model = MainModel().Handler("onInit", "application.playOverlayExternalMovie('intro.m4v')");
    ClientEngine_StartUp(nullptr, SavePack(MakeGamePack(model)).c_str(), nullptr);
    RunFrames(2);
    EXPECT_EQ(played, "intro.m4v");
    EXPECT_TRUE(GetGame().IsOverlayMoviePlaying());
    ClientEngine_OnMovieFinished();
    EXPECT_FALSE(GetGame().IsOverlayMoviePlaying());
}

// Only a web page or a mail: the desktop opens any other address as it opens a file, and runs a program so.
TEST_F(ClientEngineTest, TheHostOpensWebAndMailAddressesAlone)
{
    std::string opened;
    Create();
    const OpenURLCallback record = [](const char* url, const char* target, void* to) {
        *static_cast<std::string*>(to) += std::string(url) + " in " + target + ";";
    };
    ClientEngine_SetOpenURLCallback(record, &opened);
    WriteText(home / "run.desktop", "[Desktop Entry]");
    const std::vector<std::string> refused = {"file:///etc/passwd",
                                              "FILE:///etc/passwd",
                                              "/etc/shadow",
                                              "b.html",
                                              "run.desktop",
                                              home / "run.desktop",
                                              "file://" + home / "run.desktop",
                                              "javascript:alert(1)",
                                              "ftp://a.example/",
                                              "smb://a.example/share",
                                              "http:/etc/passwd",
                                              "http:///etc/passwd",
                                              "https://",
                                              "http://evil@/etc/passwd",
                                              "http://:80/x",
                                              "http://?q=/etc/passwd",
                                              "http://#/etc/passwd",
                                              "http://@/etc/passwd",
                                              "https://a@b@:443/etc/passwd",
                                              "http://[]:80/",
                                              "http://[::1/etc/passwd",
                                              "https://me@[a.example",
                                              "http://[ ]/",
                                              R"(http://evil\@/etc/passwd)",
                                              R"(https://x\@:443/etc/passwd)",
                                              R"(http://host.example\@evil.example/)",
                                              R"(http://host.example\evil.example/)",
                                              "http:// /x",
                                              "http://a@ /etc/passwd",
                                              "http://%20/x",
                                              "http://a.example%2F/x",
                                              "mailto:",
                                              " http://a.example/",
                                              "http://a.example/\tb"};
    const std::vector<std::string> attaching = {"mailto:me@a.example?attach=/etc/passwd",
                                                "MAILTO:me@a.example?subject=Hi&Attachment=file:///etc/passwd",
                                                "mailto:?%61ttach=/etc/passwd",
                                                "mailto:me@a.example?subject=Hi?attach=/etc/passwd",
                                                "mailto:me@a.example?attach%00=/etc/passwd",
                                                "mailto:me@a.example?body=x&ATTACH"};
    std::string calls = R"(system.openURL("http://a.example/", "") system.openURL("", "_top")
        system.openURL("https://a.example/b?c=d e", "_blank") system.openURL("mailto:me@a.example?subject=Hi", "")
        system.openURL("HTTPS://A.example/", "") system.openURL("http://me@[::1]:8080/a@b", "")
        system.openURL("https://b\195\188cher.example/a\\b", "") system.openURL("mailto:Jo Ann <jo@a.example>", "")
        system.openURL("mailto:me@a.example?subject=attach&body=attach%3Dx", "")
        system.openURL("mailto:me@a.example?subject=Why?&body=attachment", ""))";
    for (const auto& list : {refused, attaching}) {
        for (const std::string& address : list) // twice each, told once
            calls += " for i = 1, 2 do system.openURL([=[" + address + "]=], '') end";
    }
    const auto model = MainModel().Handler("onInit", calls);
    log.Clear();
    ClientEngine_StartUp(nullptr, SavePack(MakeGamePack(model)).c_str(), nullptr);
    RunFrames(2);
    // Escaped, as every opener gets them.
    EXPECT_EQ(opened, "http://a.example/ in _self;https://a.example/b?c=d%20e in _blank;"
                      "mailto:me@a.example?subject=Hi in _self;https://A.example/ in _self;"
                      "http://me@[::1]:8080/a@b in _self;https://b%C3%BCcher.example/a%5Cb in _self;"
                      "mailto:Jo%20Ann%20%3Cjo@a.example%3E in _self;"
                      "mailto:me@a.example?subject=attach&body=attach%3Dx in _self;"
                      "mailto:me@a.example?subject=Why?&body=attachment in _self;");
    std::vector<testing::Matcher<std::string>> warnings;
    for (const std::string& address : refused)
        warnings.push_back(
            testing::HasSubstr("system.openURL : '" + address + "' is not the address of a web page or a mail"));
    for (const std::string& address : attaching)
        warnings.push_back(testing::HasSubstr("system.openURL : '" + address + "' is a mail that attaches a file"));
    EXPECT_THAT(log.Problems(), testing::ElementsAreArray(warnings));

    ClientEngine_Shutdown();
    log.Clear();
    kernel.OpenURL("late.html", "");
    EXPECT_THAT(log.Problems(), ElementsAre("OpenURL system not available..."));
}

TEST_F(ClientEngineTest, TheOptionsScreenReadsAndChangesTheOptions)
{
    const auto model = MainModel().Handler("onAccept", R"(
        application.setCurrentUserEnvironmentVariable("VZROption.SoundLevel", 40.7)
        application.unsetCurrentUserEnvironmentVariable("VZROption.MusicLevel")
        application.setCurrentUserEnvironmentVariable("VZROption.Message_ClearCacheNow", true)
        application.setCurrentUserEnvironmentVariable("VZROption.Message_QuitOnOK", true))");
    WriteText(home / "Cache/stale", "SEC2");
    Create(PlayerMode::OptionsScreen);
    ClientEngine_StartUp(("file://" + SavePack(MakeGamePack(model))).c_str(), nullptr, nullptr);
    RunFrames(2);
    EXPECT_EQ(GetText("VZROption.Mode"), "options");
    EXPECT_EQ(GetText("VZROption.Res0"), "64x48");
    EXPECT_EQ(GetVariable("VZROption.RenderType").GetNumberValue(), 2);
    EXPECT_FALSE(std::filesystem::exists(home / "VZRClient.cfg"));

    ClientEngine_PostAIEvent("Main", "onAccept", 0, nullptr);
    RunFrames(2);
    EXPECT_FALSE(GetVariable("VZROption.Message_QuitOnOK").GetBooleanValue());
    EXPECT_FALSE(std::filesystem::exists(home / "Cache/stale"));
    EXPECT_EQ(ReadText(home / "VZRClient.cfg"),
              "ResWidth=64\nResHeight=48\nRenderLevel=2\nAALevel=0\nShadowLevel=0\nPostRELevel=0\nReflectLevel=0\n"
              "MusicLevel=100\nSoundLevel=40\nEmptyCacheOnQuit=0\nCacheSize=100\n");
}

// Events

class ClientEventTest : public ClientFixture {
protected:
    void Listen()
    {
        const NativeHandler record = [](uint8_t count, const VZRX::AIVariable* arguments, void* calls) {
            using enum VZRX::AIVariable::Type;
            std::string call = std::to_string(count);
            for (const VZRX::AIVariable& argument : std::span(arguments, std::min<size_t>(count, 4))) {
                call += argument.type == Number    ? " " + std::to_string(int(argument.number))
                        : argument.type == String  ? std::string(" ") + argument.string
                        : argument.type == Boolean ? (argument.boolean ? " yes" : " no")
                                                   : " nil";
            }
            static_cast<std::vector<std::string>*>(calls)->push_back(call);
        };
        ASSERT_TRUE(ClientEngine_RegisterNativeHandler("Main", "onEvent", record, &calls));
        EXPECT_FALSE(ClientEngine_RegisterNativeHandler("Main", "onEvent", record, nullptr));
    }

    std::vector<std::string> calls;
};

TEST_F(ClientEventTest, PostedEventsReachNativeHandlersAndScriptsInOrder)
{
    Play(MainModel().Handler("onEvent(a, b)", "if b then log.message('script got ', b) end"));
    Listen();
    const VZRX::AIVariable arguments[] = {7.0f, {}, "seven", VZRX::AIVariable::FromHandle(1), true};
    ClientEngine_PostAIEvent("Main", "onEvent", 5, arguments);
    ClientEngine_PostAIEvent("Main", "onEvent", 0, nullptr);
    ClientEngine_PostAIEvent("Other", "onEvent", 0, nullptr);
    RunFrames(1);
    ClientEngine_PostAIEvent("Main", "onEvent", 1, arguments);
    RunFrames(2);
    EXPECT_THAT(calls, ElementsAre("3 7 seven yes", "0", "1 7"));
    EXPECT_TRUE(log.Contains("script got seven"));
}

TEST_F(ClientEventTest, OversizedEventsAreCutOrDroppedWithoutHarmToTheNext)
{
    Play();
    Listen();
    const std::vector<VZRX::AIVariable> many(255, 1.0f);
    EXPECT_TRUE(ClientEngine_PostAIEvent("Main", "onEvent", 255, many.data()));
    EXPECT_THAT(log.Problems(), ElementsAre());

    const std::string text(70000, 'x');
    const VZRX::AIVariable huge = text.c_str();
    EXPECT_FALSE(ClientEngine_PostAIEvent("Main", "onEvent", 1, &huge));
    EXPECT_EQ(log.Problems().size(), 1u);
    ClientEngine_PostAIEvent("Main", "onEvent", 1, many.data());
    RunFrames(2);
    EXPECT_THAT(calls, ElementsAre("64 1 1 1 1", "1 1"));
}

} // namespace
} // namespace Corvane::Testing
