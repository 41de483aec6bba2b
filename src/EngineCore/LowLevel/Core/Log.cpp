#include "EngineCore/LowLevel/Core/Log.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdarg>
#include <cstring>
#include <ctime>
#include <mutex>
#include <span>
#include <string_view>
#include <thread>
#include <utility>

namespace Corvane::EngineCore::Log {

namespace {

constexpr size_t kMaxFormattedSize = 2048;
// A line that comes in frame after frame has its count written after twice as many frames each time, up to a minute at
// 60 frames a second.
constexpr uint32_t kMaxFramesBetweenCounts = 3600;

struct Level {
    const char* mark;
    Callback callback = nullptr;
};

// Each line compares with the one before, so the stream, the callbacks and that line are kept under one lock.
constinit std::mutex streamMutex;
constinit std::FILE* logStream = nullptr;
constinit Level errors{"XXX"};
constinit Level warnings{"!!!"};
constinit Level messages{"..."};

// The last line written. A text longer than the kept part is told from another of the same length by a hash of it.
struct LastLine {
    const Level* level = nullptr; // none yet, or a line came since that was not this one
    LogCategory category = LogCategory::None;
    bool script = false;
    size_t length = 0;
    uint64_t hash = 0;
    uint64_t repeats = 0; // since the line, or what was last written of its repeats
    uint64_t times = 0;   // since the line was written, the line included
    bool told = false;    // whether its repeats were written before
    uint32_t framesSinceTold = 0;
    uint32_t framesToWait = 1;
    char text[kMaxFormattedSize]{};
};
constinit LastLine lastLine;

constinit std::array<const char*, 256> categoryNames{};

// The thread that writes a script's line, if any: scripts run on the main thread alone.
std::atomic<std::thread::id> scriptLineWriter;

// While a thread writes the count of a repeated line, whether that line was a script's; -1 otherwise.
thread_local int8_t repeatedScriptLine = -1;
// Whether the thread holds the stream's lock, so that a line logged by a callback does not wait on itself.
thread_local bool isWriting = false;

uint64_t HashOf(std::string_view text)
{
    uint64_t hash = 0xcbf29ce484222325u;
    for (const char c : text)
        hash = (hash ^ uint8_t(c)) * 0x100000001b3u;
    return hash;
}

bool IsLastLine(const Level& level, LogCategory category, bool script, std::string_view text)
{
    const LastLine& last = lastLine;
    if (last.level != &level || last.category != category || last.script != script || last.length != text.size())
        return false;
    const size_t kept = std::min(text.size(), sizeof last.text);
    return std::memcmp(last.text, text.data(), kept) == 0 && (kept == text.size() || last.hash == HashOf(text));
}

void KeepLastLine(const Level& level, LogCategory category, bool script, std::string_view text)
{
    LastLine& last = lastLine;
    const size_t kept = std::min(text.size(), sizeof last.text);
    last.level = &level;
    last.category = category;
    last.script = script;
    last.length = text.size();
    last.hash = kept == text.size() ? 0 : HashOf(text);
    last.repeats = 0;
    last.times = 1;
    last.told = false;
    last.framesSinceTold = 0;
    last.framesToWait = 1;
    std::memcpy(last.text, text.data(), kept);
}

void WriteToFile(const Level& level, const char* text)
{
    if (!logStream)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(logStream, "[%.2d/%.2d %.2d:%.2d:%.2d] %s %s\n", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                 local.tm_min, local.tm_sec, level.mark, text);
    std::fflush(logStream);
}

void WriteLine(const Level& level, LogCategory category, const char* text)
{
    if (level.callback)
        level.callback(category, text);
    WriteToFile(level, text);
}

// 299999 gives "299,999".
std::string_view GroupDigits(uint64_t number, std::span<char, 32> buffer)
{
    char* start = buffer.data() + buffer.size();
    for (int digits = 0; digits == 0 || number != 0; ++digits, number /= 10) {
        if (digits != 0 && digits % 3 == 0)
            *--start = ',';
        *--start = char('0' + number % 10);
    }
    return {start, size_t(buffer.data() + buffer.size() - start)};
}

// A line that came once more is simply written again. The line stays the last one, so that what comes of it after is
// counted on; a count after another one says too how many times the line came in all.
void WriteRepeats()
{
    LastLine& last = lastLine;
    if (!last.level || last.repeats == 0)
        return;
    const int8_t outer = std::exchange(repeatedScriptLine, int8_t(last.script));
    if (last.repeats == 1 && last.length < sizeof last.text) {
        last.text[last.length] = '\0';
        WriteLine(*last.level, last.category, last.text);
    } else {
        std::array<char, 32> digits;
        std::array<char, 32> allDigits;
        char text[128];
        const std::string_view count = GroupDigits(last.repeats, digits);
        const std::string_view all = GroupDigits(last.times, allDigits);
        std::snprintf(text, sizeof text, "(the last line came %.*s time%s more%s%.*s%s)", int(count.size()),
                      count.data(), last.repeats == 1 ? "" : "s", last.told ? ", " : "",
                      last.told ? int(all.size()) : 0, all.data(), last.told ? " in all" : "");
        WriteLine(*last.level, last.category, text);
    }
    last.repeats = 0;
    last.told = true;
    last.framesSinceTold = 0;
    repeatedScriptLine = outer;
}

// Writes what is pending and forgets the last line, for sinks that have not seen it. From a callback, which holds the
// lock already, nothing is pending but the line that it is given.
template <class Change>
void ChangeSinks(Change change)
{
    if (isWriting) {
        change();
        lastLine.level = nullptr;
        return;
    }
    const std::scoped_lock lock(streamMutex);
    isWriting = true;
    WriteRepeats();
    lastLine.level = nullptr;
    change();
    isWriting = false;
}

void Write(const Level& level, LogCategory category, const char* text)
{
    if (!text)
        return;
    if (isWriting) {
        WriteToFile(level, text);
        return;
    }
    const std::string_view view(text);
    const bool script = IsScriptLine();

    const std::scoped_lock lock(streamMutex);
    if (IsLastLine(level, category, script, view)) {
        ++lastLine.repeats;
        ++lastLine.times;
        return;
    }
    isWriting = true;
    WriteRepeats();
    KeepLastLine(level, category, script, view);
    WriteLine(level, category, text);
    isWriting = false;
}

void WriteFormatted(const Level& level, LogCategory category, const char* format, std::va_list arguments)
{
    char text[kMaxFormattedSize];
    if (format && std::vsnprintf(text, sizeof text, format, arguments) >= 0)
        Write(level, category, text);
}

// What came again after the last line that was written is not lost when the process ends without a last flush.
struct FlushAtExit {
    ~FlushAtExit() { FlushRepeats(); }
} flushAtExit;

} // namespace

void SetFile(std::FILE* stream)
{
    ChangeSinks([&] { logStream = stream; });
}

void SetErrorCallback(Callback callback)
{
    ChangeSinks([&] { errors.callback = callback; });
}

void SetWarningCallback(Callback callback)
{
    ChangeSinks([&] { warnings.callback = callback; });
}

void SetMessageCallback(Callback callback)
{
    ChangeSinks([&] { messages.callback = callback; });
}

void Error(LogCategory category, const char* text)
{
    Write(errors, category, text);
}

void Warning(LogCategory category, const char* text)
{
    Write(warnings, category, text);
}

void Message(LogCategory category, const char* text)
{
    Write(messages, category, text);
}

void FlushRepeats()
{
    // A callback is given the count, or a line after it.
    if (isWriting)
        return;
    const std::scoped_lock lock(streamMutex);
    isWriting = true;
    WriteRepeats();
    isWriting = false;
}

void EndFrame()
{
    if (isWriting)
        return;
    const std::scoped_lock lock(streamMutex);
    LastLine& last = lastLine;
    if (!last.level)
        return;
    last.framesSinceTold += last.framesSinceTold < UINT32_MAX;
    if (last.repeats == 0 || last.framesSinceTold < last.framesToWait)
        return;
    last.framesToWait = std::min(2 * last.framesToWait, kMaxFramesBetweenCounts);
    isWriting = true;
    WriteRepeats();
    isWriting = false;
}

void ErrorF(LogCategory category, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    WriteFormatted(errors, category, format, arguments);
    va_end(arguments);
}

void WarningF(LogCategory category, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    WriteFormatted(warnings, category, format, arguments);
    va_end(arguments);
}

void MessageF(LogCategory category, const char* format, ...)
{
    std::va_list arguments;
    va_start(arguments, format);
    WriteFormatted(messages, category, format, arguments);
    va_end(arguments);
}

bool IsScriptLine()
{
    if (repeatedScriptLine >= 0)
        return repeatedScriptLine != 0;
    return scriptLineWriter.load() == std::this_thread::get_id();
}

ScriptLine::ScriptLine() : m_outer(IsScriptLine())
{
    scriptLineWriter = std::this_thread::get_id();
}

ScriptLine::~ScriptLine()
{
    if (!m_outer)
        scriptLineWriter = std::thread::id();
}

void ResetCategories()
{
    ClearCategories();
    RegisterCategory(LogCategory::None, "None");
}

void RegisterCategory(LogCategory category, const char* name)
{
    if (!GetCategoryName(category))
        categoryNames[size_t(category)] = name;
}

const char* GetCategoryName(LogCategory category)
{
    return categoryNames[size_t(category)];
}

void ClearCategories()
{
    categoryNames.fill(nullptr);
}

} // namespace Corvane::EngineCore::Log
