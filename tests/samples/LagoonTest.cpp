#include "ClientCore/Engine/ClientInterface.h"
#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/HighLevel/Sound/SoundController.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "SampleFixture.h"
#include "support/GraphicsFixture.h"
#include "support/Picture.h"
#include "support/ServerProcess.h"

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <regex>
#include <sstream>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using Authoring::HeadlessClient;

constexpr Platform::ScreenSize kScreen = {240, 160};
constexpr uint8_t kKeyUp = 30; // the input package's codes
constexpr uint8_t kKeyRight = 32;

class LagoonTest : public SampleFixture, public testing::WithParamInterface<DriverType> {
protected:
    Picture Visit(int frameCount)
    {
        const GLContext context(GetParam(), kScreen);
        HeadlessClient client(kSamplePack, home.Path(), kScreen);
        EXPECT_TRUE(Play(client, frameCount));
        ExpectNoGLError();
        for (Game* game : Kernel::GetInstance().GetGameFactory()->GetGames()) {
            EXPECT_STREQ(game->GetAIStack().GetLastError().CStr(), "");
            const HUDElement* score = game->GetCurrentPlayer()->GetHUDTree()->GetElementFromTag("Score");
            EXPECT_TRUE(score && score->GetText().View().starts_with("Buoys rung: ")) << "the score on the HUD";
        }
        return Picture::Read(kScreen.width, kScreen.height);
    }
};

TEST_P(LagoonTest, PlaysWithoutComplaintAndShowsItsScene)
{
    const Picture picture = Visit(40);
    // A first visit finds no logbook.
    EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::StartsWith("Failed to load local player environment")));
    EXPECT_TRUE(log.Contains("Buoys rung: 1"));

    constexpr int kTolerance = 45;
    EXPECT_THAT(picture.At(20, 150), IsColor(115, 170, 230, kTolerance)) << "the sky";
    if (GetParam() == DriverType::GLES2) {
        EXPECT_THAT(picture.At(30, 10), IsColor(30, 120, 150, kTolerance)) << "the sea";
    } else {
        // Without programs the sea shows what it mirrors, over the colour of its depths as much as it faces away.
        EXPECT_THAT(picture.At(30, 10), IsColor(115, 170, 230, kTolerance)) << "the sea, mirroring the sky";
        const auto mirrored = picture.At(135, 22);
        EXPECT_GT(mirrored[0], std::max(mirrored[1], mirrored[2]) + 60) << "a stripe of the lighthouse, mirrored";
    }
    EXPECT_THAT(picture.At(90, 57), IsColor(235, 215, 160, kTolerance)) << "the beach";
    EXPECT_THAT(picture.At(135, 112), IsColor(215, 60, 50, kTolerance))
        << "a stripe of the lighthouse, above the smoke";
    EXPECT_GT(picture.At(127, 73)[0], 200) << "the fire, in front of grass";
    EXPECT_THAT(picture.At(182, 39), IsColor(185, 120, 70, kTolerance)) << "the boat, four seconds along its course";
}

TEST_P(LagoonTest, TheWavesTheTuneAndTheBuoysBellsAreGivenToTheSoundDevice)
{
    const GLContext context(GetParam(), kScreen);
    HeadlessClient client(kSamplePack, home.Path(), kScreen);
    ASSERT_TRUE(Play(client, 40));
    ASSERT_TRUE(Kernel::GetInstance().GetSNDDevice()->IsInitialized());
    const Ref<Scene> scene = Kernel::GetInstance().GetSceneFactory()->GetScene("Lagoon");
    ASSERT_TRUE(scene);
    const SoundController* waves = scene->GetTaggedObject("Camera")->GetController<SoundController>();
    ASSERT_TRUE(waves);
    EXPECT_TRUE(waves->IsSoundPlaying(0));
    const SNDMusic* tune = scene->GetSoundManager().GetCurrentMusic();
    ASSERT_TRUE(tune) << "faded in";
    EXPECT_EQ(tune->GetName().View(), "Tune");
    EXPECT_NE(tune->GetStream(), 0u);

    int bells = 0;
    for (const Object& object : scene->GetObjects()) {
        const SoundController* bell = object.GetController<SoundController>();
        if (bell && bell->GetSoundBank()->GetSound(0)->GetName() == "Bell") {
            EXPECT_TRUE(bell->IsSpatializationEnabled());
            ++bells;
        }
    }
    EXPECT_EQ(bells, 7);
}

TEST_P(LagoonTest, CoconutsFallOntoTheIslandAndStayThere)
{
    const GLContext context(GetParam(), kScreen);
    HeadlessClient client(kSamplePack, home.Path(), kScreen);
    ASSERT_TRUE(Play(client, 1));
    const Ref<Scene> scene = Kernel::GetInstance().GetSceneFactory()->GetScene("Lagoon");
    ASSERT_TRUE(scene);
    std::vector<Ref<Object>> coconuts;
    for (Object& object : scene->GetObjects(ObjectControllerType::Dynamics))
        coconuts.push_back(&object);
    ASSERT_EQ(coconuts.size(), 3u);
    const auto positionOf = [](const Object& object) { return object.GetTransform().GetTranslation(Space::Global); };
    const auto heightAboveGround = [&](const Object& object) {
        const Vector3 at = positionOf(object);
        const auto ground =
            scene->GetDynamicsManager().GetFirstHitTerrainChunk(Ray3(at + Vector3(0, 10, 0), at - Vector3(0, 10, 0)));
        return ground ? ground->distance - 10 : -1.0f;
    };
    for (const Ref<Object>& coconut : coconuts)
        EXPECT_GT(heightAboveGround(*coconut), 4.0f);

    ASSERT_TRUE(Play(client, 60));
    for (const Ref<Object>& coconut : coconuts) {
        // On the island, not through it, and at rest.
        EXPECT_NEAR(heightAboveGround(*coconut), 0.2f, 0.02f);
        EXPECT_TRUE(coconut->GetController<DYNController>()->IsIdle());
    }
}

// The player's clicks and keys, handed to the client as a host hands them.
TEST_P(LagoonTest, AClickRingsABuoyAndTheArrowKeysSteerTheBoat)
{
    const GLContext context(GetParam(), kScreen);
    HeadlessClient client(kSamplePack, home.Path(), kScreen);
    ASSERT_TRUE(Play(client, 2));
    const Ref<Scene> scene = Kernel::GetInstance().GetSceneFactory()->GetScene("Lagoon");
    ASSERT_TRUE(scene);
    const Ref<Object> boat = scene->GetTaggedObject("Boat");
    ASSERT_TRUE(boat);
    const auto positionOf = [](const Object& object) { return object.GetTransform().GetTranslation(Space::Global); };

    // The buoy farthest from the boat, which it cannot have rung.
    Object* buoy = nullptr;
    for (Object& object : scene->GetObjects()) {
        const SoundController* bell = object.GetController<SoundController>();
        if (bell && bell->GetSoundBank()->GetSound(0)->GetName() == "Bell" &&
            (!buoy || positionOf(object).SqrDistTo(positionOf(*boat)) > positionOf(*buoy).SqrDistTo(positionOf(*boat))))
            buoy = &object;
    }
    ASSERT_TRUE(buoy);
    const SoundController& bell = *buoy->GetController<SoundController>();
    EXPECT_FALSE(bell.IsSoundPlaying(0));
    Object& camera = *scene->GetTaggedObject("Camera");
    const Vector3 onScreen = camera.GetAttributes<ObjectCameraAttributes>()->ProjectPoint(positionOf(*buoy));
    const HUDElement& score = *Kernel::GetInstance()
                                   .GetGameFactory()
                                   ->GetGames()
                                   .front()
                                   ->GetCurrentPlayer()
                                   ->GetHUDTree()
                                   ->GetElementFromTag("Score");
    const std::string before(score.GetText().View());
    log.Clear();
    ClientCore::ClientEngine_OnMouseMove(onScreen.x, onScreen.y);
    ClientCore::ClientEngine_OnMouseButtonDown();
    ASSERT_TRUE(Play(client, 1));
    ClientCore::ClientEngine_OnMouseButtonUp();
    ASSERT_TRUE(Play(client, 1));
    EXPECT_TRUE(bell.IsSoundPlaying(0)) << "clicked at " << onScreen.x << ", " << onScreen.y;
    EXPECT_TRUE(log.Contains("Buoys rung:"));
    EXPECT_NE(score.GetText().View(), before) << "the score on the HUD";

    // Held for two seconds, the right arrow takes the boat 6 m out to sea, and the up arrow makes it faster.
    const auto radius = [&] { return std::hypot(positionOf(*boat).x, positionOf(*boat).z); };
    ASSERT_NEAR(radius(), 17.0f, 0.01f);
    ClientCore::ClientEngine_OnKeyboardKey(kKeyRight, true, 0);
    ASSERT_TRUE(Play(client, 20));
    ClientCore::ClientEngine_OnKeyboardKey(kKeyRight, false, 0);
    ASSERT_TRUE(Play(client, 5));
    EXPECT_NEAR(radius(), 23.0f, 0.4f);

    const auto angle = [&] { return std::atan2(positionOf(*boat).x, positionOf(*boat).z); };
    const auto turnIn = [&](int frames) {
        const float start = angle();
        EXPECT_TRUE(Play(client, frames));
        return std::remainder(angle() - start, 2 * std::numbers::pi_v<float>);
    };
    const float slow = turnIn(5);
    ClientCore::ClientEngine_OnKeyboardKey(kKeyUp, true, 0);
    ASSERT_TRUE(Play(client, 10));
    const float fast = turnIn(5);
    EXPECT_GT(fast, slow * 1.5f);
}

// The helm's slider, at the bottom left, dragged to its right end with the mouse; the lamp's movie beside it waits for
// the tune.
TEST_P(LagoonTest, TheHelmsSliderSetsTheBoatsSpeedAndTheTuneTurnsTheLamp)
{
    const GLContext context(GetParam(), kScreen);
    HeadlessClient client(kSamplePack, home.Path(), kScreen);
    ASSERT_TRUE(Play(client, 2));
    const Ref<Scene> scene = Kernel::GetInstance().GetSceneFactory()->GetScene("Lagoon");
    ASSERT_TRUE(scene);
    const Ref<Object> boat = scene->GetTaggedObject("Boat");
    ASSERT_TRUE(boat);
    const HUDTree& hud = *Kernel::GetInstance().GetGameFactory()->GetGames().front()->GetCurrentPlayer()->GetHUDTree();
    const HUDElement* slider = hud.GetElementFromTag("Helm.Throttle");
    ASSERT_TRUE(slider);
    EXPECT_EQ(slider->SliderGetValue(), 9);
    const HUDElement* lamp = hud.GetElementFromTag("Helm.Lamp");
    ASSERT_TRUE(lamp && lamp->GetMovie());
    EXPECT_TRUE(lamp->GetMovie()->IsPaused());
    EXPECT_FALSE(lamp->HasFlag(HUDElementFlag::Visible));

    const auto angle = [&] {
        const Vector3 at = boat->GetTransform().GetTranslation(Space::Global);
        return std::atan2(at.x, at.z);
    };
    const auto turnIn = [&](int frames) {
        const float start = angle();
        EXPECT_TRUE(Play(client, frames));
        return std::remainder(angle() - start, 2 * std::numbers::pi_v<float>);
    };
    const float slow = turnIn(5);
    ClientCore::ClientEngine_OnMouseMove(-0.9f, -0.87f);
    ClientCore::ClientEngine_OnMouseButtonDown();
    ASSERT_TRUE(Play(client, 1));
    ClientCore::ClientEngine_OnMouseMove(-0.57f, -0.87f);
    ASSERT_TRUE(Play(client, 1));
    ClientCore::ClientEngine_OnMouseButtonUp();
    ASSERT_TRUE(Play(client, 1));
    EXPECT_GT(slider->SliderGetValue(), 20);
    const float fast = turnIn(5);
    EXPECT_NEAR(fast / slow, slider->SliderGetValue() / 9.0f, 0.2f);

    // The "Tune" button, in the top right corner, pressed twice.
    const auto pressTune = [&] {
        ClientCore::ClientEngine_OnMouseMove(0.82f, 0.68f);
        EXPECT_TRUE(Play(client, 1));
        ClientCore::ClientEngine_OnMouseButtonDown();
        EXPECT_TRUE(Play(client, 1));
        ClientCore::ClientEngine_OnMouseButtonUp();
        EXPECT_TRUE(Play(client, 2)); // the button's event reaches the script in the frame after the release's
    };
    const SceneSoundManager& sounds = scene->GetSoundManager();
    pressTune();
    EXPECT_FALSE(lamp->GetMovie()->IsPaused()) << "the tune plays, and the lamp turns";
    EXPECT_TRUE(lamp->HasFlag(HUDElementFlag::Visible));
    ASSERT_TRUE(sounds.GetNextMusic());
    EXPECT_EQ(sounds.GetNextMusic()->GetName().View(), "Tune");
    pressTune();
    EXPECT_TRUE(lamp->GetMovie()->IsPaused()) << "the lamp is out";
    EXPECT_FALSE(lamp->HasFlag(HUDElementFlag::Visible));
    EXPECT_FALSE(sounds.GetNextMusic()) << "the tune fades out";
}

// A finger, handed to the client as a touch screen hands it. Dragged across the open view it takes the camera round the
// island, so that the shore follows it; one that lands on the helm's slider leaves the view alone.
TEST_P(LagoonTest, AFingerDraggedAcrossTheViewTurnsItAndOneOnTheHudDoesNot)
{
    using ClientCore::TouchSlot;
    const GLContext context(GetParam(), kScreen);
    HeadlessClient client(kSamplePack, home.Path(), kScreen);
    ASSERT_TRUE(Play(client, 2));
    EXPECT_TRUE(ClientCore::ClientEngine_IsMultiTouchEnabled()) << "as the host asks after each frame";
    const Ref<Scene> scene = Kernel::GetInstance().GetSceneFactory()->GetScene("Lagoon");
    ASSERT_TRUE(scene);
    Object& camera = *scene->GetTaggedObject("Camera");
    const auto orbit = [&] {
        const Vector3 at = camera.GetTransform().GetTranslation(Space::Global);
        return std::atan2(at.x, at.z) * 180 / std::numbers::pi_v<float>;
    };
    // Five frames, in which the camera goes 2 degrees round by itself.
    const auto drag = [&](float x, float y, float toX) {
        const float start = orbit();
        for (const TouchSlot touch :
             {TouchSlot{TouchSlot::Phase::Began, 1, x, y}, TouchSlot{TouchSlot::Phase::Moved, 1, (x + toX) / 2, y},
              TouchSlot{TouchSlot::Phase::Moved, 1, toX, y}, TouchSlot{TouchSlot::Phase::Ended, 0, toX, y},
              TouchSlot{}}) {
            ClientCore::ClientEngine_OnMultiTouch({touch});
            EXPECT_TRUE(Play(client, 1));
        }
        return std::remainder(orbit() - start, 360.0f);
    };

    Vector3 shore = camera.GetTransform().GetTranslation(Space::Global) * 0.5f;
    shore.y = 0;
    const auto onScreen = [&] { return camera.GetAttributes<ObjectCameraAttributes>()->ProjectPoint(shore).x; };
    const float before = onScreen();
    EXPECT_NEAR(drag(-0.4f, 0.2f, 0.1f), 2 - 45.0f, 0.5f) << "half the view's width is a quarter turn";
    EXPECT_GT(onScreen(), before + 0.3f) << "the shore moves right with the finger";

    EXPECT_NEAR(drag(-0.9f, -0.87f, -0.57f), 2, 0.5f);
    EXPECT_STREQ(Kernel::GetInstance().GetGameFactory()->GetGames().front()->GetAIStack().GetLastError().CStr(), "");
}

// Played from a server, the game shows the news that the server keeps beside it; played from a file, it looks in its
// own folder, finds none and shows none, as the other tests see.
TEST_P(LagoonTest, TheNewsOfTheServerThatServedTheGameAreOnTheHud)
{
    const TemporaryFolder served;
    std::filesystem::copy_file(kSamplePack, served / "VZRMain.qmk");
    WriteText(served / "News.txt", "Fair winds & the gull is back\r\nA second line, which the label has no room for");
    ServerProcess server;
    ASSERT_TRUE(server.StartHTTP(served.Path()));

    const GLContext context(GetParam(), kScreen);
    HeadlessClient client(server.GetURL("/files/VZRMain.qmk"), home.Path(), kScreen);
    // The pack and then the news come at the pace of the server and of the machine, which the sanitizers slow down.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const auto waiting = [&] { return std::chrono::steady_clock::now() < deadline; };
    while (!Play(client, 1) && waiting()) {
    }
    const auto& games = Kernel::GetInstance().GetGameFactory()->GetGames();
    ASSERT_FALSE(games.empty()) << "the pack did not come";
    const HUDElement* news = games.front()->GetCurrentPlayer()->GetHUDTree()->GetElementFromTag("News");
    ASSERT_TRUE(news);
    while (!news->HasFlag(HUDElementFlag::Visible) && waiting())
        ASSERT_TRUE(Play(client, 1));
    EXPECT_TRUE(news->HasFlag(HUDElementFlag::Visible));
    EXPECT_EQ(news->GetText().View(), "Fair winds & the gull is back");
    EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::StartsWith("Failed to load local player environment")));
}

// The smoke draws random numbers on a thread of its own, and the wall clock would move the boat a little differently
// each time: only a fixed frame rate makes two runs alike.
TEST_P(LagoonTest, TwoRunsAtAFixedFrameRateDrawTheSamePicture)
{
    const auto play = [&](int run) {
        const std::string shot = home / ("shot" + std::to_string(run) + ".bmp");
        const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + home / "data" +
                                    "' timeout -s KILL 120 '" CORVANE_PLAYER "' --headless --size 240x160 " +
                                    (GetParam() == DriverType::GLES ? "--gles1 " : "") +
                                    "--fixed-fps 60 --frames 120 --screenshot '" + shot + "' '" + kSamplePack.string() +
                                    "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadBytes(shot);
    };
    const Bytes first = play(1);
    ASSERT_GT(first.size(), 240u * 160u * 3u);
    EXPECT_TRUE(first == play(2));
}

// The player, as a person starts it, without a sound card: all that it says is what the game logs, and the first
// visit's missing logbook. Whoever builds with the sanitizers plays it with them.
TEST_P(LagoonTest, ThePlayerPlaysItAndSaysNothingElse)
{
    const std::string output = home / "output.txt";
    const std::string shot = home / "shot.bmp";
    const std::string command =
        "env -u DISPLAY -u WAYLAND_DISPLAY ALSOFT_DRIVERS=null XDG_DATA_HOME='" + home / "data" +
        "' timeout -s KILL 200 '" CORVANE_PLAYER "' --headless --size 240x160 " +
        (GetParam() == DriverType::GLES ? "--gles1 " : "") + "--fixed-fps 30 --frames 150 --screenshot '" + shot +
        "' '" + kSamplePack.string() + "' >'" + output + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_GT(ReadBytes(shot).size(), 240u * 160u * 3u);

    const std::regex expected("Failed to load local player environment .*Logbook\\.qms\\.|"
                              "Welcome to the lagoon, visit 1|Buoys rung: [1-9]");
    const Bytes said = ReadBytes(output);
    std::istringstream lines(std::string(said.begin(), said.end()));
    int count = 0;
    for (std::string line; std::getline(lines, line); ++count)
        EXPECT_TRUE(std::regex_match(line, expected)) << line;
    EXPECT_GE(count, 3) << "five seconds, and at least one buoy rung";
}

TEST_P(LagoonTest, RemembersTheLastVisit)
{
    Visit(1);
    EXPECT_TRUE(log.Contains("visit 1"));
    Visit(1);
    EXPECT_TRUE(log.Contains("visit 2"));
}

CORVANE_TEST_ON_BOTH_DRIVERS(LagoonTest);

} // namespace
} // namespace Corvane::Testing
