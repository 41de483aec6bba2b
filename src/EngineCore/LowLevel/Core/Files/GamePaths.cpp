#include "EngineCore/LowLevel/Core/Files/GamePaths.h"

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

namespace Corvane::EngineCore {

namespace {

constexpr std::string_view kFileScheme = "file://";

struct Located {
    std::string path;
    bool exists = false;
};

std::string RealPath(const std::string& path)
{
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? std::string(real) : std::string();
}

// The folder as the system finds it; empty when it does not exist.
std::string RealFolder(std::string_view folder)
{
    return folder.empty() ? std::string() : RealPath(std::string(folder));
}

bool IsWithin(std::string_view path, std::string_view folder)
{
    if (folder.empty() || !path.starts_with(folder))
        return false;
    return path.size() == folder.size() || folder.back() == '/' || path[folder.size()] == '/';
}

// An absolute path as the system resolves it: the part that exists with its links followed, then the rest, which the
// system has yet to create and so may not climb out with "..". Nothing when the part that exists cannot be resolved,
// as a link that leads nowhere, or cannot be looked into.
std::optional<Located> Locate(std::string_view absolute)
{
    std::string existing = "/";
    size_t position = 0;
    for (;;) {
        while (position < absolute.size() && absolute[position] == '/')
            ++position;
        if (position == absolute.size())
            break;
        const size_t end = std::min(absolute.find('/', position), absolute.size());
        std::string next = existing;
        if (next.back() != '/')
            next += '/';
        next += absolute.substr(position, end - position);
        struct stat status;
        if (lstat(next.c_str(), &status) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                return std::nullopt;
            break;
        }
        existing = std::move(next);
        position = end;
    }

    Located located{RealPath(existing), position == absolute.size()};
    if (located.path.empty())
        return std::nullopt;
    while (position < absolute.size()) {
        const size_t end = std::min(absolute.find('/', position), absolute.size());
        const std::string_view part = absolute.substr(position, end - position);
        if (part == "..")
            return std::nullopt;
        if (!part.empty() && part != ".") {
            if (located.path.back() != '/')
                located.path += '/';
            located.path += part;
        }
        position = end + 1;
    }
    return located;
}

std::optional<Located> LocateIn(std::string_view folder, std::string_view relative)
{
    if (folder.empty())
        return std::nullopt;
    std::string path(folder);
    path += '/';
    path += relative;
    return Locate(path);
}

// Its configuration may name a file anywhere; one that does not lie in the home is out of reach anyway.
bool IsEngineOwn(std::string_view path, std::span<const String> engineOwn)
{
    return std::ranges::any_of(engineOwn, [&](const String& own) {
        if (own.IsEmpty() || own.View().find('\0') != std::string_view::npos)
            return false;
        std::string absolute(own.View());
        if (absolute.front() != '/')
            absolute = RealFolder(".") + '/' + absolute;
        const std::optional<Located> located = Locate(absolute);
        return located && IsWithin(path, located->path);
    });
}

} // namespace

std::optional<String> ResolveGamePath(std::string_view path, PathUse use, const GameFolders& folders)
{
    if (path.starts_with(kFileScheme))
        path.remove_prefix(kFileScheme.size());
    if (path.empty() || path.find('\0') != std::string_view::npos)
        return std::nullopt;

    const std::string home = RealFolder(folders.home);
    const std::string packs = use == PathUse::Read ? RealFolder(folders.packs) : std::string();
    const auto allowed = [&](const std::optional<Located>& located) {
        return located && (IsWithin(located->path, home) || IsWithin(located->path, packs));
    };

    std::optional<Located> chosen;
    if (path.front() == '/') {
        chosen = Locate(path);
    } else {
        // A file that is in the home comes first; one that is only beside the packs is read from there.
        chosen = LocateIn(home, path);
        if (const std::optional<Located> beside = LocateIn(packs, path);
            allowed(beside) && beside->exists && !(allowed(chosen) && chosen->exists))
            chosen = beside;
    }
    if (!allowed(chosen) || (use == PathUse::Write && IsEngineOwn(chosen->path, folders.engineOwn)))
        return std::nullopt;
    // Told by the folder as it was given, which is how the packs and the cache know the files in it.
    for (const auto& [real, given] : {std::pair(std::string_view(home), folders.home), {packs, folders.packs}}) {
        if (IsWithin(chosen->path, real)) {
            std::string_view rest = std::string_view(chosen->path).substr(real.size());
            while (rest.starts_with('/'))
                rest.remove_prefix(1);
            String told(given);
            if (!rest.empty() && !given.ends_with('/'))
                told += '/';
            return told + rest;
        }
    }
    return String(std::string_view(chosen->path));
}

bool CheckNameStaysInFolder(std::string_view name, std::string_view kind)
{
    bool stays = !name.starts_with('/') && name.find('\0') == std::string_view::npos;
    for (size_t start = 0; stays && start <= name.size();) {
        const size_t end = std::min(name.find('/', start), name.size());
        stays = name.substr(start, end - start) != "..";
        start = end + 1;
    }
    if (!stays)
        WarnRefusalF(LogCategory::LoadSave, "%.*s '%.*s' leads out of its folder", int(kind.size()), kind.data(),
                     int(name.size()), name.data());
    return stays;
}

void RefusalLog::Warn(LogCategory category, const char* text)
{
    bool last = false;
    {
        const std::scoped_lock lock(m_mutex);
        if (m_full || m_told.Contains(text))
            return;
        if (m_told.GetCount() >= kMaxTold)
            last = m_full = true;
        else
            m_told.AddEmpty(text); // short of memory, it is told again next time
    }
    if (last)
        Log::WarningF(category, "%u %s were told : %s", kMaxTold, m_toldName, m_untold);
    else
        Log::Warning(category, text);
}

void RefusalLog::Forget()
{
    const std::scoped_lock lock(m_mutex);
    m_told.RemoveAll(true);
    m_full = false;
}

void RefusalLog::WarnF(LogCategory category, const char* format, ...)
{
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    Warn(category, text);
}

void WarnRefusalF(LogCategory category, const char* format, ...)
{
    char text[2048];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    FileContext::Get().refusals.Warn(category, text);
}

} // namespace Corvane::EngineCore
