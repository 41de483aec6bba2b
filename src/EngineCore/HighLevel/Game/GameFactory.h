// Finds games by name and loads them on first use. It holds no references: a game leaves the list when it dies, which
// must be before the kernel, the factory's owner, shuts down. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

#include <string_view>

namespace Corvane::EngineCore {

class Game;

class GameFactory {
public:
    GameFactory() = default;
    GameFactory(const GameFactory&) = delete;
    GameFactory& operator=(const GameFactory&) = delete;
    ~GameFactory() { Dump(); }

    static constexpr std::string_view GetFolder() { return "Games/"; }
    static constexpr std::string_view GetExtension() { return "gam"; }

    // Null, after a warning, when the game's file is missing or broken.
    Ref<Game> CreateGame(std::string_view name);
    void RemoveGame(Game& game) { m_games.Remove(&game); }

    // Oldest first.
    std::span<Game* const> GetGames() const { return m_games; }
    void Dump() const;

private:
    Array<Game*> m_games;
};

} // namespace Corvane::EngineCore
