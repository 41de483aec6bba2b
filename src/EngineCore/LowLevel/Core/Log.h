// The engine's only diagnostic channel. A line goes to its level's callback, then to the log file. Any thread may log.
// A line that comes again and again in a row, at the same level, goes out once; how many times more it came follows,
// as a line of its own at that level, before the next other line, at the end of a frame, when a sink changes, or at
// exit. A line of at most 2,047 characters that came only once more is written again instead. The counts of a line
// that goes on coming add up: each says how many times more it came since the one before, and after the first, how
// many times it came in all.
#pragma once

#include <cstdint>
#include <cstdio>

namespace Corvane::EngineCore {

enum class LogCategory : uint8_t {
    None,
    Debug,
    Rendering,
    LoadSave,
    ImportExport,
    Scripting,
    Game,
    Sound,
    HUD,
    Animation,

    // The client's categories. Only Network has a registered name.
    Loading = 102,
    System = 110,
    Application = 113,
    Configuration = 115,
    GraphicsDevice = 114,
    Network = 116,
};

namespace Log {

// Runs on the thread that logs.
using Callback = void (*)(LogCategory category, const char* text);

// Not owned; null for none. Once this returns, the previous stream is no longer written to.
void SetFile(std::FILE* stream);

// Callbacks run one at a time, in the order of the lines. A line that a callback logs goes to the file alone; a change
// of sinks or a flush that it asks for is done at once, and a callback may end the process. Every other thread that
// logs waits while a callback runs, so a callback never waits for another thread, nor for a lock that a thread may hold
// while it logs.
void SetErrorCallback(Callback callback);
void SetWarningCallback(Callback callback);
void SetMessageCallback(Callback callback);

void Error(LogCategory category, const char* text);
void Warning(LogCategory category, const char* text);
void Message(LogCategory category, const char* text);

// Writes how many times the last line came again, if it came again since it or its last count was written.
void FlushRepeats();
// The end of a frame: writes that count too, at once the first time, and then after twice as many frames each time
// while the same line goes on coming, so that a line of every frame adds a line to the log now and then.
void EndFrame();

// The text is cut after 2,047 characters.
[[gnu::format(printf, 2, 3)]] void ErrorF(LogCategory category, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void WarningF(LogCategory category, const char* format, ...);
[[gnu::format(printf, 2, 3)]] void MessageF(LogCategory category, const char* format, ...);

// Lines that a game's scripts write, as against the engine's own: a host that keeps its terminal for what a game's
// maker needs asks this in its callbacks. While a ScriptLine lives, what its thread logs is the script's.
bool IsScriptLine();

class ScriptLine {
public:
    ScriptLine();
    ScriptLine(const ScriptLine&) = delete;
    ScriptLine& operator=(const ScriptLine&) = delete;
    ~ScriptLine();

private:
    bool m_outer;
};

// Category names are constant texts, kept by the main thread. The first one registered for a category stays.
void ResetCategories();
void RegisterCategory(LogCategory category, const char* name);
const char* GetCategoryName(LogCategory category);
void ClearCategories();

} // namespace Log
} // namespace Corvane::EngineCore
