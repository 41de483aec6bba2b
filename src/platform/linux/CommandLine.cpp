#include "platform/linux/CommandLine.h"

#include <algorithm>
#include <charconv>

namespace Corvane::Linux {

const char* const CommandLine::kUsage = R"(usage: corvane-player [options] GAME

GAME is a pack, or a folder with VZRMain.qmk and perhaps VZRStartup.qmk.

  --size WxH          surface size, 960x640 by default
  --gles1             OpenGL ES 1.1; otherwise 2.0, falling back to 1.1
  --home DIR          configuration, log, saves and cache; by default one folder
                      per game under $XDG_DATA_HOME/corvane
  --headless          no display needed; unpaced, and every frame is drawn: the
                      driver draws one while the next is made, and no more
  --frames N          stop after N drawn frames
  --screenshot FILE   the last frame, as .bmp, .tga or .jpg
  --fixed-fps N       every frame moves the game's time on by exactly 1/N s, so
                      that two runs with the same input draw the same pictures;
                      N from 10 to 10000. A window's frames are not paced to the
                      clock by it: the game's time runs as fast as frames are drawn
  --verbose           also the engine's own messages, which otherwise go only to
                      the log file
  -h, --help
  --version

Each game keeps what it writes in a folder of its own, named after the game's name
and application identifier: $XDG_DATA_HOME/corvane/NAME, or
~/.local/share/corvane/NAME without that variable. There are its log VZRClient.log,
its saves in Saves/, its configuration VZRClient.cfg and its download cache in
Cache/. A copy of the game elsewhere finds the same folder.

The terminal shows the warnings, the errors and the lines that scripts log; the
log file has everything.

Scripts get the mouse as the first touch, and as a mouse with its left button and
its wheel; the keys, with the text that they type, and on key 255 the text that
comes without a key of its own; and the arrow keys also tilt the device. A held
key repeats in an edit box only. Characters beyond U+FFFF are not passed.

Exit status: 0 when the game ends, is stopped or has drawn its frames; 1 when it
cannot be loaded or drawn, or the screenshot cannot be written; 2 for wrong usage.
)";

namespace {

template <class Integer>
bool ParsePositive(std::string_view text, Integer& number)
{
    const auto [end, error] = std::from_chars(text.begin(), text.end(), number);
    return error == std::errc() && end == text.end() && number > 0;
}

bool ParseSize(CommandLine& line, std::string_view text)
{
    const size_t cross = text.find('x');
    return cross != std::string_view::npos && ParsePositive(text.substr(0, cross), line.size.width) &&
           ParsePositive(text.substr(cross + 1), line.size.height);
}

bool ParseHome(CommandLine& line, std::string_view text)
{
    line.home = text;
    return !text.empty();
}

bool ParseFrames(CommandLine& line, std::string_view text)
{
    return ParsePositive(text, line.frameLimit);
}

// A game's frame time is at most 0.1 s unless its scripts say otherwise, so that slower rates would not be kept.
bool ParseFixedFrameRate(CommandLine& line, std::string_view text)
{
    constexpr uint32_t kMinRate = 10;
    constexpr uint32_t kMaxRate = 10000;
    return ParsePositive(text, line.fixedFrameRate) && line.fixedFrameRate >= kMinRate &&
           line.fixedFrameRate <= kMaxRate;
}

bool ParseScreenshot(CommandLine& line, std::string_view text)
{
    const std::string extension = GetExtension(line.screenshot = text);
    return extension == "bmp" || extension == "tga" || extension == "jpg";
}

// Either a switch, or an option with a value.
constexpr struct Option {
    std::string_view name;
    bool CommandLine::*flag = nullptr;
    bool (*parse)(CommandLine&, std::string_view) = nullptr;
    const char* expects = nullptr;
} kOptions[] = {
    {"--gles1", &CommandLine::forceGLES1},
    {"--headless", &CommandLine::headless},
    {"--verbose", &CommandLine::verbose},
    {"--help", &CommandLine::help},
    {"-h", &CommandLine::help},
    {"--version", &CommandLine::version},
    {"--size", nullptr, ParseSize, "a size such as 960x640"},
    {"--home", nullptr, ParseHome, "a folder"},
    {"--frames", nullptr, ParseFrames, "a number above 0"},
    {"--screenshot", nullptr, ParseScreenshot, "a .bmp, .tga or .jpg file"},
    {"--fixed-fps", nullptr, ParseFixedFrameRate, "a number from 10 to 10000"},
};

} // namespace

std::variant<CommandLine, std::string> CommandLine::Parse(std::span<const char* const> arguments)
{
    CommandLine line;
    for (auto next = arguments.begin(); next != arguments.end();) {
        const std::string argument = *next++;
        if (!argument.starts_with('-')) {
            if (!line.game.empty())
                return "more than one game: " + argument;
            line.game = argument;
            continue;
        }
        const Option* option = std::ranges::find(kOptions, argument, &Option::name);
        if (option == std::end(kOptions))
            return "unknown option " + argument;
        if (option->flag)
            line.*option->flag = true;
        else if (next == arguments.end() || !option->parse(line, *next++))
            return argument + " needs " + option->expects;
    }
    if (line.game.empty() && !line.help && !line.version)
        return "no game given";
    return line;
}

std::string GetExtension(const std::filesystem::path& path)
{
    EngineCore::String extension = path.extension().c_str();
    extension.ToLower();
    extension.TrimLeft(".");
    return std::string(extension.View());
}

} // namespace Corvane::Linux
