// A running game on the real kernel, with a driven clock. Its user, number 0, stands in the empty scene "Level".
// Scripts have the package `probe` (see ScriptProbe.h). Nothing is drawn.
//
//     AddUserAI(AIModelWriter("Main").Handler("onEnterFrame", "probe.trace('tick')"));
//     EXPECT_EQ(Step(3), "tick tick"); // the first frame runs onInit
//     EXPECT_EQ(RunScript("probe.trace(1 + 1)"), "2");
#pragma once

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "authoring/AIModelWriter.h"
#include "authoring/GameWriter.h"
#include "support/DrivenClock.h"
#include "support/KernelFixture.h"
#include "support/SceneTesting.h"
#include "support/ScriptProbe.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {

using Authoring::AIModelWriter;

// The clock is a member of the first base, so that it outlives the kernel's threads, which read it, and keeps its
// table of functions while the classes above it are taken apart.
struct DrivenClockHolder {
    DrivenClock drivenClock;
};

class GameFixture : private DrivenClockHolder, public KernelFixture, protected ScriptProbe {
protected:
    // A float holds it, and its multiples, exactly.
    static constexpr float kFrameTime = 1.0f / 16;

    GameFixture()
    {
        kernel.GetScriptAPI()->AddPackage(GetProbePackage());
        const Authoring::GameWriter file{.name = "Test"};
        WriteText(home / file.GetPath(), file.Build());
        game = kernel.GetGameFactory()->CreateGame(file.name);
        game->Start();
        scene = &LoadScene("Level");
        game->SetCurrentUserScene(scene);
    }

    DrivenClock& GetClock() { return drivenClock; }
    GamePlayer& GetUser() const { return *game->GetCurrentPlayer(); }

    // A scene of the game, with a file that holds no objects.
    Scene& LoadScene(std::string_view name)
    {
        std::filesystem::create_directories(home / "Scenes");
        Scene& added = *game->AddReferencedScene(name);
        EXPECT_TRUE(added.Save() && added.Load());
        return added;
    }

    Ref<AIModel> LoadAI(const AIModelWriter& writer)
    {
        for (const auto& [name, content] : writer.Build())
            ReplaceFile(home / name, Bytes(content.begin(), content.end()));
        return Resource::GetFactory().GetResource<AIModel>(writer.GetName());
    }

    // The user has it now, and again after a restart.
    AIInstance& AddUserAI(const AIModelWriter& writer)
    {
        const Ref<AIModel> model = LoadAI(writer);
        game->AddUserAIModel(model);
        return *GetUser().GetAIController().AddAIInstance(model);
    }

    // A runtime object in the current scene.
    Object& Spawn(AIModel* model = nullptr, uint32_t id = Game::kAutomaticID)
    {
        Object& object = *game->CreateRuntimeObject(nullptr, id);
        if (model && object.CreateAIController())
            object.GetAIController()->AddAIInstance(model);
        game->GetCurrentUserScene()->AddObject(object);
        return object;
    }

    // Gives what the frames traced.
    std::string Step(int frames = 1, float seconds = kFrameTime)
    {
        for (; frames > 0 && game->IsRunning(); --frames) {
            GetClock().Advance(seconds);
            game->UpdateFrameTime();
            game->RunOneFrame();
        }
        return TakeTrace();
    }

    // Runs the code at once, as a handler of a new model of the user's, and gives what it traced.
    std::string RunScript(std::string_view code)
    {
        const AIModelWriter writer = AIModelWriter("Run" + std::to_string(++m_runCount)).Handler("onRun", code);
        AIInstance& instance = *GetUser().GetAIController().AddAIInstance(LoadAI(writer));
        InGame([&] { instance.CallHandler("onRun"); });
        return TakeTrace();
    }

    // Between frames no game is current, so no handler runs and no variable finds its object.
    void InGame(const std::function<void()>& action)
    {
        kernel.SetCurrentGame(game);
        action();
        kernel.SetCurrentGame(nullptr);
    }

    Ref<Game> game;
    Scene* scene = nullptr;

private:
    int m_runCount = 0;
};

} // namespace Corvane::Testing
