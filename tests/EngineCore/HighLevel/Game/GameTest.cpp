#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "support/GameFixture.h"

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;
using testing::FieldsAre;
using testing::HasSubstr;

class GameTest : public GameFixture {
protected:
    // Each handler traces its name without the "on", and its arguments.
    static AIModelWriter Tracing(std::string_view name, std::initializer_list<std::string> handlers)
    {
        AIModelWriter writer(name);
        for (const std::string& handler : handlers)
            writer.Handler("on" + handler + "(...)", "probe.trace('" + handler + "', unpack(arg))");
        return writer;
    }

    struct Client {
        void Quit(Game&) { calls.push_back("quit"); }
        void SceneChanged(GamePlayer& player) { calls.push_back(player.GetSceneID() ? "scene" : "no scene"); }
        bool Play(Game&, const String& path) { return calls.push_back("play " + std::string(path)), path != "bad"; }
        void StopMovie(Game&) { calls.push_back("stop"); }
        void Option(Game&, GameOption option, uint32_t) { calls.push_back(std::to_string(uint32_t(option))); }
        bool Load(GamePlayer& player) { return calls.push_back(player.GetEnvironment().name.CStr()), true; }

        std::vector<std::string> calls;
    };

    ~GameTest() override { hooks = {}; }

    Client client;
    GameHooks& hooks = game->GetHooks();
};

TEST_F(GameTest, EachChangeOfStateCallsItsHandlerOnce)
{
    hooks.quit = Hook<void(Game&)>::Bind<&Client::Quit>(client);
    AddUserAI(Tracing("Main",
                      {"Init", "EnterFrame", "ApplicationWillPause", "ApplicationHasResumed", "ApplicationWillQuit"}));
    EXPECT_EQ(Step(2), "Init EnterFrame");

    game->Pause();
    game->Pause();
    kernel.RunOneFrame();
    EXPECT_EQ(TakeTrace(), "ApplicationWillPause");
    game->Resume();
    EXPECT_EQ(TakeTrace(), "");
    EXPECT_TRUE(kernel.RunOneFrame());
    EXPECT_EQ(TakeTrace(), "ApplicationHasResumed EnterFrame");
    EXPECT_EQ(kernel.GetCurrentGame(), nullptr);

    game->RequestRestart();
    EXPECT_EQ(Step(2), "ApplicationWillQuit Init EnterFrame");
    game->RequestQuit();
    EXPECT_EQ(Step(2), "ApplicationWillQuit");
    EXPECT_THAT(client.calls, ElementsAre("quit"));
    game->Stop();
    game->Resume();
    EXPECT_EQ(Step(), "Init");
}

TEST_F(GameTest, TheKernelStepsAndRendersOnlyRunningGamesUntilItWillShutDown)
{
    constexpr const char* kNoTarget = "Kernel::Render ( ) failed : main render target not set";
    const auto frame = [&] {
        log.Clear();
        const uint32_t before = game->GetFrameCount();
        EXPECT_TRUE(kernel.RunOneFrame());
        return std::pair(game->GetFrameCount() - before, uint32_t(log.Problems().size()));
    };
    EXPECT_EQ(frame(), std::pair(1u, 1u));
    EXPECT_THAT(log.Problems(), ElementsAre(kNoTarget));
    game->Pause();
    EXPECT_EQ(frame(), std::pair(0u, 0u));
    game->Resume();
    EXPECT_EQ(frame(), std::pair(1u, 1u));

    kernel.SetWillShutdown();
    EXPECT_EQ(frame(), std::pair(0u, 0u));
}

TEST_F(GameTest, AHandlerThatPausesOrStopsTheGameEndsTheFrameButRunsToItsEnd)
{
    AddUserAI(Tracing("Main", {"ApplicationWillPause"})
                  .Handler("onEnterFrame", "probe.engine() this.done()")
                  .Function("done", "probe.trace('done')"));
    Spawn(LoadAI(Tracing("Mob", {"EnterFrame"})));
    Step();

    Game* current = nullptr;
    engineCall = [&] { game->Pause(), current = kernel.GetCurrentGame(); };
    EXPECT_EQ(Step(), "ApplicationWillPause done");
    EXPECT_EQ(current, game);

    game->Resume();
    engineCall = [&] { game->Stop(); };
    EXPECT_EQ(Step(), "done");
    EXPECT_EQ(CountLivingObjects(), 0u);
}

TEST_F(GameTest, WhatTheQuitHandlerQueuesDoesNotHitTheNextRun)
{
    AddUserAI(AIModelWriter("Main").Handler("onApplicationWillQuit", "probe.engine()"));
    Scene& other = LoadScene("Other");
    const uint32_t id = Spawn().GetID();
    engineCall = [&] {
        game->DestroyRuntimeObject(id, true, true);
        game->ScheduleSceneUnload(other.GetID());
    };
    game->ChangeDefaultUserID(5);
    game->Stop();
    game->Start();
    EXPECT_EQ(game->GetCurrentUserID(), 0u);

    ASSERT_TRUE(other.Load());
    ASSERT_EQ(game->CreateRuntimeObject(nullptr)->GetID(), id);
    Step();
    EXPECT_TRUE(game->FindObject(id, 0));
    EXPECT_TRUE(other.IsLoaded());
}

TEST_F(GameTest, OtherUsersAreAnnouncedFromTheSecondFrameOn)
{
    AddUserAI(Tracing("Main", {"UserEnterSession", "UserLeaveSession", "UserEnterScene", "UserLeaveScene"}));
    game->CreatePlayer(9)->SetSceneID(scene->GetID());
    GamePlayer& guest = *game->CreatePlayer(4);
    EXPECT_EQ(guest.GetAIController().GetAIInstanceCount(), 0u);
    EXPECT_EQ(Step(), "");
    EXPECT_EQ(Step(2), "UserEnterSession,4 UserEnterSession,9 UserEnterScene,9");

    guest.SetSceneID(scene->GetID());
    game->DestroyPlayer(9);
    EXPECT_EQ(Step(2), "UserLeaveSession,9 UserEnterScene,4 UserLeaveScene,9");

    GamePlayer* self = &GetUser();
    EXPECT_FALSE(game->ChangeDefaultUserID(4));
    game->ChangeDefaultUserID(0);
    EXPECT_EQ(game->GetCurrentPlayer(), self);
}

TEST_F(GameTest, TheMainObjectAndCameraFollowTheUserFromSceneToScene)
{
    game->SetUserMainObjectModel(kernel.GetObjectModelFactory()->CreateModel());
    game->SetUserMainCameraModel(kernel.GetObjectModelFactory()->CreateModel(ObjectType::Camera));
    game->GetOrAddEnvironmentVariable("lives")->SetNumberValue(3);
    game->Stop();
    game->Start();
    hooks.currentUserSceneChanged = Hook<void(GamePlayer&)>::Bind<&Client::SceneChanged>(client);
    GamePlayer& user = GetUser();
    EXPECT_EQ(user.GetMainObject()->GetID(), 0x80000008);
    EXPECT_EQ(user.GetMainCamera()->GetID(), 0x80000009);
    EXPECT_EQ(user.GetOrAddEnvironmentVariable("lives")->GetNumberValue(), 3);

    game->SetCurrentUserScene(scene);
    Spawn(LoadAI(Tracing("Mob", {"Deactivate"})));
    Step();
    Scene& other = LoadScene("Other");
    InGame([&] { game->SetCurrentUserScene(&other), game->SetCurrentUserScene(&other); });
    EXPECT_EQ(TakeTrace(), "Deactivate");
    EXPECT_EQ(user.GetMainObject()->GetScene(), &other);
    EXPECT_EQ(other.GetCurrentCamera(), user.GetMainCamera());
    EXPECT_TRUE(other.IsUserPresent(0));

    const Ref<Object> spy = MakeObject(ObjectType::Camera);
    user.SetActiveCamera(spy);
    user.ApplyCameraToScene();
    EXPECT_EQ(other.GetCurrentCamera(), spy);
    user.SetActiveCamera(user.GetMainObject());
    EXPECT_EQ(user.GetCamera(), user.GetMainCamera());

    game->Stop();
    EXPECT_THAT(client.calls, ElementsAre("scene", "scene", "no scene"));
    EXPECT_THAT(log.Problems(), ElementsAre());
}

TEST_F(GameTest, ALeftSceneIsUnloadedAtTheEndOfTheFrameUnlessItIsEnteredAgain)
{
    const uint32_t survivor = game->CreateRuntimeObject(nullptr)->GetID();
    const uint32_t resident = Spawn().GetID();
    Scene& other = LoadScene("Other");
    const auto moveTo = [&](Scene& next) {
        game->ScheduleSceneUnload(game->GetCurrentUserScene()->GetID());
        game->SetCurrentUserScene(&next);
    };
    RunScript("remembered = 1");

    moveTo(other);
    moveTo(*scene);
    game->ScheduleSceneUnload(12345);
    Step();
    EXPECT_FALSE(other.IsLoaded());
    EXPECT_TRUE(game->FindObject(resident, scene->GetID()));
    EXPECT_EQ(RunScript("probe.trace(remembered)"), "nil");

    moveTo(other);
    Step();
    EXPECT_FALSE(scene->IsLoaded());
    EXPECT_TRUE(game->FindObject(survivor, 0));
    EXPECT_EQ(game->CreateRuntimeObject(nullptr)->GetID(), resident);
}

TEST_F(GameTest, AnUnloadQueuedWhileAnotherSceneUnloadsIsServedInTheSameFrame)
{
    Scene& first = LoadScene("First");
    Scene& second = LoadScene("Second");
    Object& bomb = *game->CreateRuntimeObject(nullptr);
    bomb.CreateAIController();
    bomb.GetAIController()->AddAIInstance(
        LoadAI(AIModelWriter("Bomb").Handler("onDeactivate", "probe.trace('bang') probe.engine()")));
    first.AddObject(bomb);
    bomb.SetActive(true);
    InGame([&] { bomb.Activate(); });
    engineCall = [&] { game->ScheduleSceneUnload(second.GetID()); };

    game->ScheduleSceneUnload(first.GetID());
    EXPECT_EQ(Step(), "bang");
    EXPECT_FALSE(first.IsLoaded());
    EXPECT_FALSE(second.IsLoaded());
    Step();
    EXPECT_EQ(game->GetRuntimeObjectCount(), 0u);
}

TEST_F(GameTest, PreloadingRefusesTheCurrentSceneAndEndsWithAChangeOfScene)
{
    Scene& other = LoadScene("Other");
    other.Clear();
    EXPECT_EQ(game->GetCurrentUserScenePreloadingStatus(), -1);
    EXPECT_TRUE(game->StartCurrentUserScenePreloading(&other));
    EXPECT_FALSE(game->StartCurrentUserScenePreloading(scene));
    Step();
    EXPECT_EQ(game->GetCurrentUserScenePreloadingStatus(), 1);
    game->SetCurrentUserScene(&other);
    EXPECT_EQ(game->GetCurrentUserScenePreloadingStatus(), -1);
}

TEST_F(GameTest, TheFrameTimeIsScaledSleptOnAndClamped)
{
    GameClock& time = game->GetClock();
    time.ResetAverageFrameTime(0); // three samples, of which only the middle one counts
    for (const float seconds : {0.09f, 0.01f, 0.03f, 0.02f})
        Step(1, seconds);
    EXPECT_NEAR(time.GetAverageFrameTime(), 0.02f, 1e-6f);
    Step(1, 5);
    EXPECT_NEAR(time.GetTotalFrameTime(), 0.25f, 1e-6f);

    time.SetFrameTimeFactor(0.5f);
    time.SetMinFrameTime(0.0305f);
    const double before = GetClock().Now();
    Step(1, 0.02f);
    EXPECT_NEAR(GetClock().Now() - before, 0.02 + 0.02, 1e-6);
    EXPECT_EQ(time.GetFrameTime(), 0.0305f);
    Step(1, 0.08f);
    EXPECT_NEAR(time.GetFrameTime(), 0.04f, 1e-6f); // the sleep is not a part of it

    time.SetMaxFrameTime(0.01f);
    Step();
    EXPECT_EQ(time.GetFrameTime(), 0.0305f);
}

TEST_F(GameTest, AFixedFrameTimeIsAlsoThatOfTheFirstFrame)
{
    kernel.SetFixedFrameTime(0.25);
    game->Stop();
    EXPECT_TRUE(game->Start());
    kernel.SetFixedFrameTime(0);
    EXPECT_EQ(game->GetClock().GetFrameTime(), 0.25f);
}

TEST_F(GameTest, OptionsAreStoredEvenWhenInvalidAndAppliedOnlyOnRequest)
{
    using enum GameOption;
    hooks.optionChanged = decltype(hooks.optionChanged)::Bind<&Client::Option>(client);
    const auto shadows = [&] {
        return std::tuple(game->GetOption(DynamicShadowsBufferCount), game->GetOption(DynamicShadowsBufferSize),
                          game->GetOption(DynamicShadowsScreenSpaceBlur),
                          game->GetOption(DynamicShadowsPCFSampleCount));
    };
    game->SetOption(DynamicShadowsQuality, 5);
    EXPECT_THAT(shadows(), FieldsAre(4, 1024, 1, 8));
    game->SetOption(DynamicShadowsQuality, 1);
    game->SetOption(DynamicShadowsQuality, 6);
    game->SetOption(DynamicShadowsBufferSize, 300);
    EXPECT_THAT(shadows(), FieldsAre(3, 300, 0, 0));
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("kOptionDynamicShadowsBufferSize : invalid parameter")));

    game->SetOption(TexturesQuality, 3);
    game->SetOption(TexturesQuality, 4, false);
    EXPECT_EQ(game->GetOption(TexturesAnisotropyLevel), 8u);
    game->SetOption(GameOption(64), 7);
    EXPECT_EQ(game->GetOption(GameOption(64)), 0u);

    game->SetOption(ViewportRotation, 1);
    game->SetOption(ViewportRotation, 4);
    EXPECT_EQ(kernel.GetGFXDevice()->GetOptions().screenRotation, -90);
    kernel.GetINPDevice()->PushMouseMove({0.5f, 0.25f});
    Step();
    EXPECT_THAT(kernel.GetINPDevice()->GetMousePosition(), FieldsAre(0.25f, -0.5f));
    EXPECT_THAT(client.calls, ElementsAre("2", "2", "2", "17", "1", "12", "12"));
}

TEST_F(GameTest, TheClientPlaysMoviesAndLoadsEnvironments)
{
    EXPECT_FALSE(game->LoadCurrentUserEnvironment("Unhooked"));
    EXPECT_EQ(GetUser().GetEnvironment().name, "Unhooked");

    hooks.loadEnvironment = GameHooks::EnvironmentHook::Bind<&Client::Load>(client);
    hooks.playOverlayExternalMovie = decltype(hooks.playOverlayExternalMovie)::Bind<&Client::Play>(client);
    hooks.stopOverlayExternalMovie = Hook<void(Game&)>::Bind<&Client::StopMovie>(client);
    EXPECT_TRUE(game->LoadCurrentUserEnvironment("Slot"));
    EXPECT_TRUE(game->PlayOverlayExternalMovie("intro"));
    Step();
    EXPECT_TRUE(game->PlayOverlayExternalMovie("intro"));
    EXPECT_FALSE(game->PlayOverlayExternalMovie("bad"));
    EXPECT_THAT(client.calls, ElementsAre("Slot", "stop", "play intro", "stop", "play bad"));
}

TEST_F(GameTest, PinnedContentStaysUntilItIsUnpinnedOrTheGameStops)
{
    const Ref<AIModel> model = LoadAI(AIModelWriter("Kept"));
    const int32_t unpinned = model->GetRefCount();
    const auto pin = [&](bool keep) {
        game->ForceResourceToStayLoaded(Resource::Type::AIModel, "Kept", keep);
        return model->GetRefCount() - unpinned;
    };
    EXPECT_THAT((std::array{pin(true), pin(true), pin(false), pin(false), pin(true)}), ElementsAre(1, 1, 0, 0, 1));
    game->Stop();
    EXPECT_EQ(model->GetRefCount(), unpinned);
}

TEST_F(GameTest, TheDiffusionListIsMarkedOnlyByRealChanges)
{
    GamePlayer& user = GetUser();
    const auto changes = [&](auto action) {
        user.SetSoundDiffusionListModified(false);
        action();
        return user.IsSoundDiffusionListModified();
    };
    EXPECT_TRUE(changes([&] { user.AddUserToSoundDiffusionList(3); }));
    EXPECT_FALSE(changes([&] { EXPECT_TRUE(user.AddUserToSoundDiffusionList(3)); }));
    EXPECT_FALSE(changes([&] { user.RemoveUserFromSoundDiffusionList(4); }));
    EXPECT_TRUE(changes([&] { user.EmptySoundDiffusionList(); }));
    EXPECT_FALSE(changes([&] { user.EmptySoundDiffusionList(); }));
}

} // namespace
} // namespace Corvane::Testing
