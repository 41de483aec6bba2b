// Where a game's packs lie, and where it keeps what it writes.
#pragma once

#include <filesystem>
#include <string>
#include <variant>

namespace Corvane::Linux {

// Every path is absolute.
struct GameFiles {
    // Checks the packs, for which the client would wait for ever, and makes the home folder. Without a `home`, it is
    // the game's own among the user's data, named after the game's name and application identifier, so that a game
    // that is moved or copied keeps its saves. On failure, the file and the cause.
    static std::variant<GameFiles, std::string> Locate(const std::filesystem::path& game,
                                                       const std::filesystem::path& home);

    std::string title;
    std::filesystem::path mainPack;
    std::filesystem::path startUpPack; // empty when there is none
    std::filesystem::path home;
};

} // namespace Corvane::Linux
