// What the player was asked to do.
#pragma once

#include "platform/linux/Surface.h"

#include <filesystem>
#include <span>
#include <string>
#include <variant>

namespace Corvane::Linux {

struct CommandLine {
    static const char* const kUsage;

    // The arguments after the program's name. For wrong usage, what is wrong.
    static std::variant<CommandLine, std::string> Parse(std::span<const char* const> arguments);

    std::filesystem::path game;
    std::filesystem::path home;       // empty for the game's own
    std::filesystem::path screenshot; // empty for none
    ScreenSize size{960, 640};
    uint64_t frameLimit = 0;     // 0 for none
    uint32_t fixedFrameRate = 0; // 0 to follow the wall clock
    bool forceGLES1 = false;
    bool headless = false;
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// In lower case, without the dot.
std::string GetExtension(const std::filesystem::path& path);

} // namespace Corvane::Linux
