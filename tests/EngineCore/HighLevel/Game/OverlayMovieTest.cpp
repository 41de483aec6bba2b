#include "authoring/OggTheoraWriter.h"
#include "support/GameFixture.h"
#include "support/GraphicsFixture.h"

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

} // namespace
} // namespace Corvane::Testing
