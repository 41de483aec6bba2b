// A client that is driven as a host would drive it, with an empty home folder and a surface in memory.
#pragma once

#include "ClientCore/Engine/ClientInterface.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "support/GLContext.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "support/TestGames.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace Corvane::Testing {

using namespace ClientCore;

class ClientFixture : public testing::Test {
protected:
    ~ClientFixture() override { ClientEngine_Shutdown(); }

    void Create(PlayerMode mode = PlayerMode::Standalone)
    {
        ClientEngine_Shutdown();
        ASSERT_TRUE(ClientEngine_Create(home.Path().c_str()));
        ClientEngine_SetSurface(nullptr, 0, 0, 64, 48);
        ClientEngine_SetPlayerMode(mode);
    }

    std::string SavePack(const Authoring::PackWriter& pack, std::string_view name = "VZRMain.qmk")
    {
        EXPECT_TRUE(pack.Save(packs / name));
        return packs / name;
    }

    // A new client, up to and including the first frame that its game takes part in.
    void Play(const Authoring::AIModelWriter& model = MainModel(), const char* configuration = nullptr)
    {
        Create();
        ClientEngine_StartUp(nullptr, SavePack(MakeGamePack(model)).c_str(), configuration);
        ASSERT_FALSE(ClientEngine_RunOneFrame());
        ASSERT_TRUE(ClientEngine_RunOneFrame());
    }

    static void RunFrames(int count)
    {
        while (count-- > 0)
            ClientEngine_RunOneFrame();
    }

    // Frames, 5 ms apart, until the condition holds or 10 s have passed. Whether it holds.
    template <class Condition>
    static bool RunFramesUntil(Condition condition)
    {
        for (int frame = 0; frame < 2000 && !condition(); ++frame) {
            ClientEngine_RunOneFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return condition();
    }

    Game& GetGame() const { return *kernel.GetGameFactory()->GetGames().front(); }
    GamePlayer& GetPlayer() const { return *GetGame().GetCurrentPlayer(); }
    AIVariable GetVariable(std::string_view name) const
    {
        const AIVariable* variable = GetPlayer().GetEnvironment().variables.Get(name);
        return variable ? *variable : AIVariable();
    }
    std::string GetText(std::string_view name) const { return GetVariable(name).GetStringValue().CStr(); }

    GLContext context{DriverType::GLES2, {64, 48}};
    TemporaryFolder home;
    TemporaryFolder packs;
    LogCapture log;
    Kernel& kernel = Kernel::GetInstance();
};

} // namespace Corvane::Testing
