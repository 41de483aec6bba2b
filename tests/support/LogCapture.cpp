#include "support/LogCapture.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <algorithm>
#include <mutex>

namespace Corvane::Testing {

using namespace EngineCore;

namespace {

std::mutex mutex;
LogCapture::Lines messages;
LogCapture::Lines problems;

template <LogCapture::Lines& lines>
void Collect(LogCategory, const char* text)
{
    const std::scoped_lock lock(mutex);
    lines.emplace_back(text);
}

// Installing the callbacks again also makes the log forget its last line, which the lines cleared held.
void Install()
{
    Log::SetMessageCallback(Collect<messages>);
    Log::SetWarningCallback(Collect<problems>);
    Log::SetErrorCallback(Collect<problems>);
}

} // namespace

LogCapture::LogCapture()
{
    Clear();
}

LogCapture::~LogCapture()
{
    Log::SetMessageCallback(nullptr);
    Log::SetWarningCallback(nullptr);
    Log::SetErrorCallback(nullptr);
}

LogCapture::Lines LogCapture::Messages() const
{
    Log::FlushRepeats();
    const std::scoped_lock lock(mutex);
    return messages;
}

LogCapture::Lines LogCapture::Problems() const
{
    Log::FlushRepeats();
    const std::scoped_lock lock(mutex);
    return problems;
}

bool LogCapture::Contains(std::string_view text) const
{
    const auto holdsText = [&](const std::string& line) { return line.find(text) != std::string::npos; };
    return std::ranges::any_of(Problems(), holdsText) || std::ranges::any_of(Messages(), holdsText);
}

void LogCapture::Clear()
{
    Install();
    const std::scoped_lock lock(mutex);
    messages.clear();
    problems.clear();
}

} // namespace Corvane::Testing
