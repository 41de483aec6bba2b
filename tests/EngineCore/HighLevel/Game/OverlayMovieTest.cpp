#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "authoring/OggTheoraWriter.h"
#include "support/GameFixture.h"
#include "support/GraphicsFixture.h"
#include "support/LogCapture.h"

#include <chrono>
#include <thread>

namespace Corvane::Testing {
namespace {

class OverlayMovieTest : private GLContext, public GameFixture {
protected:
    static constexpr int kSize = 32;
    OverlayMovieTest() : GLContext(EngineCore::DriverType::GLES2, {kSize, kSize})
    {
        StartGraphics({.width = kSize, .height = kSize});
    }
    ~OverlayMovieTest() override { ExpectNoGLError(); }

public:
    bool StartedDownload(String& path, File&, float& progress, uint32_t&, uint32_t& totalSize)
    {
        if (path.View().find("Pending.ogg") == std::string_view::npos)
            return false;
        progress = 0;
        totalSize = 100000;
        return true;
    }

protected:
    // Bright grey frames, so that the overlay shows against the black that it clears to.
    void WriteGreyClip(const char* name)
    {
        const Authoring::OggTheoraSettings settings{.width = 32, .height = 32, .frameCount = 10, .audio = {}};
        const std::vector<uint8_t> clip = Authoring::EncodeOggTheora(settings, [](uint32_t, auto y, auto u, auto v) {
            std::ranges::fill(y, 200), std::ranges::fill(u, 128), std::ranges::fill(v, 128);
        });
        WriteBytes(home / name, Bytes(clip.begin(), clip.end()));
    }

    // Draws and steps until the script traces "ended", for 20 s at the most. True when the grey showed in the middle.
    bool PlayUntilEnded(std::string& trace)
    {
        bool shown = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (trace.find("ended") == std::string::npos && std::chrono::steady_clock::now() < deadline) {
            InGame([&] { kernel.Render(true); });
            shown = shown || Picture::Read(kSize, kSize).Center()[0] > 150;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            trace += Step();
        }
        return shown;
    }
};

TEST_F(OverlayMovieTest, PlaysOverTheSceneUntilItsEndReachesTheScript)
{
    WriteGreyClip("Intro.ogg");
    AddUserAI(AIModelWriter("Main")
                  .Handler("onInit", "probe.trace(application.playOverlayExternalMovie('Intro.ogg'))")
                  .Handler("onEnterFrame", "if not application.isOverlayMoviePlaying() then probe.trace('ended') end"));
    EXPECT_EQ(Step(), "true");

    std::string trace;
    const bool shown = PlayUntilEnded(trace);
    EXPECT_TRUE(shown);
    EXPECT_EQ(trace, "ended");
    EXPECT_FALSE(game->IsOverlayMoviePlaying());
    EXPECT_EQ(game->GetOverlayMovie(), nullptr);
}

TEST_F(OverlayMovieTest, AHUDMovieComponentShowsItsClipAndReportsItsEnd)
{
    WriteGreyClip("Intro.ogg");
    AddUserAI(AIModelWriter("Main")
                  .Handler("onInit", "local c = hud.newComponent(application.getCurrentUser(), hud.kComponentTypeMovie)"
                                     " hud.setComponentSize(c, 100, 100) hud.setComponentPosition(c, 50, 50)"
                                     " hud.setComponentVisible(c, true)"
                                     " probe.trace(hud.setMovieExternalClip(c, 'Intro.ogg'))")
                  .Handler("onEnterFrame",
                           "local c = hud.getComponentAtPoint(application.getCurrentUser(), 50, 50)"
                           " if c and hud.getMoviePlaybackProgress(c) == 255 then probe.trace('ended') end"));
    EXPECT_EQ(Step(), "true");

    std::string trace;
    const bool shown = PlayUntilEnded(trace);
    EXPECT_TRUE(shown);
    EXPECT_THAT(trace, testing::StartsWith("ended"));
}

// A HUD movie that is hidden is never drawn, and still keeps its time: a clip of 0.4 s has not ended after 0.375 s of
// the game's time and has after 0.4375 s, whatever time the player's thread takes over it.
TEST_F(OverlayMovieTest, AHiddenHUDMovieEndsOnTime)
{
    WriteGreyClip("Intro.ogg");
    AddUserAI(AIModelWriter("Main").Handler(
        "onInit", "local c = hud.newComponent(application.getCurrentUser(), hud.kComponentTypeMovie, 'Clip')"
                  " hud.setComponentVisible(c, false) probe.trace(hud.setMovieExternalClip(c, 'Intro.ogg'))"));
    EXPECT_EQ(Step(), "true");
    const auto progress = [&] {
        return RunScript("probe.trace(hud.getMoviePlaybackProgress(hud.getComponent(application.getCurrentUser(),"
                         " 'Clip')))");
    };
    const auto settle = [&](const std::string& wanted) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        std::string now = progress();
        while (now != wanted && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            now = progress();
        }
        return now;
    };
    Step(6); // 0.375 s since the clip was set
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(progress(), "255");
    Step();
    EXPECT_EQ(settle("255"), "255");

    // Five seconds in one frame end it too.
    EXPECT_EQ(RunScript("local c = hud.getComponent(application.getCurrentUser(), 'Clip')"
                        " probe.trace(hud.setMovieExternalClip(c, 'Intro.ogg'))"),
              "true");
    EXPECT_NE(progress(), "255");
    Step(1, 5);
    EXPECT_EQ(settle("255"), "255");
}

// The overlay rows and the HUD's clip rows refuse a movie that no pack, folder or stream has, and the log names it once
// for each request, however many frames go by. One whose stream has begun but holds no byte yet is waited for, quietly.
TEST_F(OverlayMovieTest, AMovieThatNothingHoldsIsRefusedAndNamedOnceWhileAnEmptyStreamIsAwaited)
{
    LogCapture log;
    AddUserAI(AIModelWriter("Main").Handler(
        "onInit",
        "local c = hud.newComponent(application.getCurrentUser(), hud.kComponentTypeMovie)"
        " probe.trace(application.playOverlayMovie('Absent'), application.playOverlayExternalMovie('Gone.ogg'),"
        " hud.setMovieClip(c, 'Absent'), hud.setMovieExternalClip(c, 'Gone.ogg'),"
        " application.isOverlayMoviePlaying())"));
    EXPECT_EQ(Step(), "false,false,false,false,false");
    for (int frame = 0; frame < 120; ++frame) {
        InGame([&] { kernel.Render(true); });
        Step();
    }
    EXPECT_EQ(game->GetOverlayMovie(), nullptr);
    const auto named = [&](const char* name) {
        return std::ranges::count_if(log.Problems(), [&](const std::string& line) {
            return line.find(name) != std::string::npos && line.find("Cannot open") != std::string::npos;
        });
    };
    EXPECT_EQ(named("Absent.ogg"), 2) << "once for each of the two requests: "
                                      << testing::PrintToString(log.Problems());

    // A download that has begun: the file layer finds it, with no byte of it yet.
    File::SetStreamCallback(File::StreamCallback::Bind<&OverlayMovieTest::StartedDownload>(*this));
    log.Clear();
    EXPECT_EQ(RunScript("probe.trace(application.playOverlayMovie('Pending'))"), "true");
    for (int frame = 0; frame < 120; ++frame) {
        InGame([&] { kernel.Render(true); });
        Step();
    }
    EXPECT_TRUE(game->IsOverlayMoviePlaying());
    ASSERT_NE(game->GetOverlayMovie(), nullptr);
    EXPECT_TRUE(game->GetOverlayMovie()->IsClosed());
    EXPECT_FALSE(game->GetOverlayMovie()->IsMissing());
    EXPECT_THAT(log.Problems(), testing::IsEmpty());
    File::SetStreamCallback({});
}

} // namespace
} // namespace Corvane::Testing
