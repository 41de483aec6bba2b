#include "ClientCore/Engine/Config.h"

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <cstdlib>

namespace Corvane::ClientCore {

namespace {

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t\n";
    text = text.substr(0, text.find_last_not_of(kBlanks) + 1);
    return text.substr(std::min(text.size(), text.find_first_not_of(kBlanks)));
}

} // namespace

Config::Config(bool load, const String& path) : m_path(path.IsEmpty() ? GetDefaultPath() : path)
{
    if (load)
        Parse();
}

String Config::GetDefaultPath()
{
    const String& home = Kernel::GetInstance().GetHomeDirectory();
    return home.IsEmpty() ? String() : home + kFileName;
}

uint32_t Config::Parse()
{
    if (Buffer content; ReadFile(m_path, content)) {
        m_records.RemoveAll();
        // A line has at least one character, so an empty one becomes the start of the next. Only ended lines count.
        std::string_view rest = content.GetText();
        for (size_t end; (end = rest.find('\n', 1)) != std::string_view::npos; rest.remove_prefix(end + 1))
            ParseLine(rest.substr(0, end));
    }
    return GetRecordCount();
}

void Config::ParseLine(std::string_view line)
{
    if (const size_t equals = line.find('='); equals != std::string_view::npos && !line.starts_with('['))
        Append(Trim(line.substr(0, equals)), Trim(line.substr(equals + 1)));
}

uint32_t Config::Write() const
{
    if (m_path.IsEmpty())
        return 0;
    Buffer content;
    const bool complete = std::ranges::all_of(
        m_records, [&](const Record& record) { return content.AddData(record.key + '=' + record.value + '\n'); });
    if (!complete || !WriteFile(m_path, content))
        Log::WarningF(LogCategory::Loading, "Could not write file '%s'", m_path.CStr());
    return GetRecordCount();
}

const String* Config::Get(std::string_view key) const
{
    const auto found = std::ranges::find_if(m_records, [&](const Record& record) { return record.key == key; });
    return found != m_records.end() ? &found->value : nullptr;
}

std::optional<int32_t> Config::GetInt(std::string_view key) const
{
    const String* value = Get(key);
    if (!value)
        return std::nullopt;
    return int32_t(std::clamp<long long>(std::strtoll(value->CStr(), nullptr, 10), INT32_MIN, INT32_MAX));
}

bool Config::Set(std::string_view key, std::string_view value)
{
    const auto found = std::ranges::find_if(m_records, [&](const Record& record) { return record.key == key; });
    if (found == m_records.end())
        return Append(key, value);
    found->value = value;
    return true;
}

bool Config::Append(std::string_view key, std::string_view value)
{
    return GetRecordCount() < kMaxRecordCount && m_records.Add({String(key), String(value)}) != kNoIndex;
}

} // namespace Corvane::ClientCore
