#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore {

Kernel* FindKernel()
{
    return &Kernel::GetInstance();
}

GFXDevice* FindGraphicsDevice()
{
    return Kernel::GetInstance().GetGFXDevice();
}

LocationManager* FindLocationManager()
{
    return Kernel::GetInstance().GetLocationManager();
}

Game* FindCurrentGame()
{
    return Kernel::GetInstance().GetCurrentGame();
}

GameClock* FindCurrentClock()
{
    Game* game = FindCurrentGame();
    return game ? &game->GetClock() : nullptr;
}

GamePlayer* FindCurrentUser()
{
    const Game* game = FindCurrentGame();
    return game ? game->GetCurrentPlayer() : nullptr;
}

} // namespace Corvane::EngineCore
