#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "RenderingFixture.h"
#include "authoring/GameWriter.h"

namespace Corvane::Testing {
namespace {

using GameRenderingTest = RenderingFixture;

TEST_F(GameRenderingTest, AGameIsSeenThroughItsUsersCameraAsItsOptionsSay)
{
    const Authoring::GameWriter file{.name = "Test"};
    WriteText(home / file.GetPath(), file.Build());
    const Ref<Game> game = kernel.GetGameFactory()->CreateGame(file.name);
    ASSERT_TRUE(game->Start());

    std::filesystem::create_directories(home / "Scenes");
    const Ref<Scene> defaultScene = std::exchange(scene, game->AddReferencedScene("Level"));
    ASSERT_TRUE(scene->Save() && scene->Load());
    scene->GetEnvironment().ambientColor = GFXColor::Black();
    game->SetCurrentUserScene(scene);
    AddShape(MakeQuad(2, 2), MakeGlowing(kRed), {50, 0, 0});
    game->GetCurrentPlayer()->SetActiveCamera(&AddCamera({50, 0, 10}));

    kernel.RunOneFrame();
    EXPECT_THAT(Capture().Center(), IsColor(255, 0, 0));

    game->SetOption(GameOption::Stereoscopic3DMode, ToUnderlying(StereoMode::SideBySide));
    game->SetOption(GameOption::Stereoscopic3DSeparation, 0);
    kernel.RunOneFrame();
    const Picture stereo = Capture();
    EXPECT_THAT(stereo.At(40, 50), IsColor(255, 0, 0));
    EXPECT_THAT(stereo.At(120, 50), IsColor(255, 0, 0));

    game->SetOption(GameOption::Stereoscopic3DMode, ToUnderlying(StereoMode::Mono));
    game->SetOption(GameOption::RenderingEnabled, 0);
    kernel.RunOneFrame();
    EXPECT_EQ(Capture().CountDifferences(stereo), 0);

    game->SetOption(GameOption::DynamicShadowsQuality, 0);
    EXPECT_FALSE(renderer.GetShadowManager().IsEnabled());
    game->Stop();
}

} // namespace
} // namespace Corvane::Testing
