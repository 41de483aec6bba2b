#include "EngineCore/LowLevel/Core/Log.h"

#include <array>
#include <atomic>
#include <cstdarg>
#include <ctime>
#include <mutex>
#include <thread>

namespace Corvane::EngineCore::Log {

namespace {

constexpr size_t kMaxFormattedSize = 2048;

struct Level {
    const char* mark;
    std::atomic<Callback> callback = nullptr;
};

constinit Level errors{"XXX"};
constinit Level warnings{"!!!"};
constinit Level messages{"..."};

constinit std::mutex streamMutex;
constinit std::FILE* logStream = nullptr;

constinit std::array<const char*, 256> categoryNames{};

// The thread that writes a script's line, if any: scripts run on the main thread alone.
std::atomic<std::thread::id> scriptLineWriter;

void Write(const Level& level, LogCategory category, const char* text)
{
    if (!text)
        return;
    if (const Callback callback = level.callback)
        callback(category, text);

    const std::scoped_lock lock(streamMutex);
    if (!logStream)
        return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::fprintf(logStream, "[%.2d/%.2d %.2d:%.2d:%.2d] %s %s\n", local.tm_mon + 1, local.tm_mday, local.tm_hour,
                 local.tm_min, local.tm_sec, level.mark, text);
    std::fflush(logStream);
}

void WriteFormatted(const Level& level, LogCategory category, const char* format, std::va_list arguments)
{
    char text[kMaxFormattedSize];
    if (format && std::vsnprintf(text, sizeof text, format, arguments) >= 0)
        Write(level, category, text);
}

} // namespace

void SetFile(std::FILE* stream)
{
    const std::scoped_lock lock(streamMutex);
    logStream = stream;
}

void SetErrorCallback(Callback callback)
{
    errors.callback = callback;
}

void SetWarningCallback(Callback callback)
{
    warnings.callback = callback;
}

void SetMessageCallback(Callback callback)
{
    messages.callback = callback;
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
