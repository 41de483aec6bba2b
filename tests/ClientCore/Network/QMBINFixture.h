// A kernel running a game with application key kKey, and the endpoint that the binary session requests of a test report
// to: its frames carry the client's tag.
#pragma once

#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/QMBIN/QMBINRequest.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "authoring/GameWriter.h"
#include "support/KernelFixture.h"

namespace Corvane::Testing {

class QMBINFixture : public KernelFixture, public ClientCore::QMBINEndpoint {
protected:
    static constexpr uint32_t kKey = 0xBEEF;

    QMBINFixture()
    {
        const Authoring::GameWriter writer{.name = "Test", .applicationID = kKey};
        WriteText(home / writer.GetPath(), writer.Build());
        game = kernel.GetGameFactory()->CreateGame("Test");
        manager.SetNetworkManager(&network);
        manager.InitGame(game, "");
        context.game = &manager;
    }

    const ClientCore::MessageBuilder_QMBIN::FrameContext& GetFrameContext() const override { return context; }
    bool AcceptsApplicationKey(uint32_t key) const override { return key == kKey; }

    EngineCore::Ref<EngineCore::Game> game;
    ClientCore::NetworkManager network;
    ClientCore::GameManager manager;
    ClientCore::MessageBuilder_QMBIN::FrameContext context{.tag = ClientCore::kClientTag};
};

} // namespace Corvane::Testing
