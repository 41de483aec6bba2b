#include "EngineCore/HighLevel/Game/GameFactory.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

Ref<Game> GameFactory::CreateGame(std::string_view name)
{
    for (Game* game : m_games) {
        if (game->GetName() == name)
            return game;
    }
    // A new game is told of its own refused paths, even of those that an earlier one named.
    FileContext::Get().refusals.Forget();
    Ref<Game> game = MakeRef<Game>({}, name);
    return game && game->Load() && m_games.Add(game) != kNoIndex ? game : nullptr;
}

void GameFactory::Dump() const
{
    constexpr const char* kRule = "========================";
    Log::Message(LogCategory::None, kRule);
    Log::Message(LogCategory::None, "Dumping Game Factory :");
    Log::Message(LogCategory::None, kRule);
    Log::MessageF(LogCategory::None, "Games (%d) :", m_games.GetCount());
    for (const Game* game : m_games) {
        const char* name = game->GetName().IsEmpty() ? "Unknown" : game->GetName().CStr();
        Log::MessageF(LogCategory::None, "    -> '%s' (%d)", name, game->GetRefCount());
    }
    Log::Message(LogCategory::None, kRule);
}

} // namespace Corvane::EngineCore
