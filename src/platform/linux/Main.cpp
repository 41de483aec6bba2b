#include "ClientCore/ClientCore.h"
#include "platform/linux/Player.h"

#include <cstdio>
#include <cstdlib>

using Corvane::Linux::CommandLine;

int main(int argc, char** argv)
{
    constexpr int kWrongUsage = 2;

    const auto parsed = CommandLine::Parse({argv + (argc > 0), argv + argc});
    const CommandLine* commandLine = std::get_if<CommandLine>(&parsed);
    if (!commandLine) {
        std::fprintf(stderr, "corvane-player: %s\n\n%s", std::get<std::string>(parsed).c_str(), CommandLine::kUsage);
        return kWrongUsage;
    }
    if (commandLine->help) {
        std::fputs(CommandLine::kUsage, stdout);
        return EXIT_SUCCESS;
    }
    if (commandLine->version) {
        std::printf("corvane-player %s\n", Corvane::ClientCore::kClientVersion);
        return EXIT_SUCCESS;
    }

    const std::optional<std::string> failure = Corvane::Linux::Play(*commandLine);
    if (failure)
        std::fprintf(stderr, "corvane-player: %s\n", failure->c_str());
    return failure ? EXIT_FAILURE : EXIT_SUCCESS;
}
