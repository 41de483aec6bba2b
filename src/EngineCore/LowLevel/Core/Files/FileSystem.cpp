#include "EngineCore/LowLevel/Core/Files/FileSystem.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace Corvane::EngineCore {

namespace {

constexpr mode_t kFolderMode = 0755;
constexpr size_t kExtensionLength = 3;

struct FolderCloser {
    void operator()(DIR* folder) const { closedir(folder); }
};
using Folder = std::unique_ptr<DIR, FolderCloser>;

uint32_t ClampSize(off_t size)
{
    return uint32_t(std::clamp<off_t>(size, 0, UINT32_MAX));
}

template <class Filter>
bool AppendEntries(const String& path, Array<String>& names, Filter filter)
{
    const Folder folder(opendir(path.CStr()));
    if (!folder)
        return false;
    const uint32_t first = names.GetCount();
    while (const dirent* entry = readdir(folder.get())) {
        if (filter(std::string_view(entry->d_name)))
            names.Emplace(entry->d_name);
    }
    std::ranges::sort(names.begin() + first, names.end(), std::greater(), &String::View);
    return names.GetCount() > first;
}

bool IsSeparator(char character)
{
    return character == '/' || character == '\\';
}

size_t GetRootLength(std::string_view path)
{
    if (path.size() > 1 && path[1] == ':')
        return std::min<size_t>(3, path.size());
    return IsSeparator(path[0]) ? 1 : 0;
}

} // namespace

int CompareFileDateTime(const FileDateTime& a, const FileDateTime& b)
{
    const auto fields = [](const FileDateTime& time) {
        return std::tie(time.year, time.month, time.day, time.hour, time.minute, time.second, time.millisecond);
    };
    return (fields(a) > fields(b)) - (fields(a) < fields(b));
}

bool FileExists(const String& path)
{
    return OpenForReading(path.CStr()) != nullptr;
}

bool DirectoryExists(const String& path)
{
    return Folder(opendir(path.CStr())) != nullptr;
}

bool GetFileSize(const String& path, uint32_t& size)
{
    struct stat status;
    if (stat(path.CStr(), &status) != 0)
        return false;
    size = ClampSize(status.st_size);
    return true;
}

bool GetFileModificationTime(const String& path, FileDateTime& time)
{
    struct stat status;
    std::tm local;
    if (stat(path.CStr(), &status) != 0 || !localtime_r(&status.st_mtime, &local))
        return false;
    time = {.year = uint16_t(local.tm_year + 1900),
            .month = uint16_t(local.tm_mon),
            .dayOfWeek = uint16_t(local.tm_wday),
            .day = uint16_t(local.tm_mday),
            .hour = uint16_t(local.tm_hour),
            .minute = uint16_t(local.tm_min),
            .second = uint16_t(local.tm_sec)};
    return true;
}

bool ReadFile(const String& path, Buffer& content)
{
    return content.LoadFromFile(path.CStr());
}

bool WriteFile(const String& path, const Buffer& content)
{
    return content.SaveToFile(path.CStr());
}

void RemoveFile(const String& path)
{
    std::remove(path.CStr());
}

bool CreateDirectory(const String& path)
{
    if (path.IsEmpty())
        return false;
    if (DirectoryExists(path))
        return true;

    const std::string_view text = path;
    for (size_t end = GetRootLength(text); end <= text.size(); ++end) {
        if (end < text.size() && !IsSeparator(text[end]))
            continue;
        const String folder(text.substr(0, end));
        if (mkdir(folder.CStr(), kFolderMode) != 0 && errno != EEXIST)
            Log::WarningF(LogCategory::Debug, "Could not create directory: '%s' (errno: %d)", folder.CStr(), errno);
    }
    return DirectoryExists(path);
}

bool ListDirectories(const String& folder, Array<String>& names)
{
    return AppendEntries(folder, names, [&](std::string_view name) {
        return name != "." && name != ".." && DirectoryExists(folder + '/' + name);
    });
}

bool ListFolderFiles(const String& pattern, Array<String>& names)
{
    const std::string_view text = pattern;
    const size_t slash = text.rfind('/');
    if (slash == std::string_view::npos)
        return false;
    const std::string_view extension =
        text.ends_with('*') ? "" : text.substr(text.size() - std::min(text.size(), kExtensionLength));

    return AppendEntries(String(text.substr(0, slash)), names, [&](std::string_view name) {
        if (extension.empty() && !name.starts_with('.'))
            return true;
        return name.size() > kExtensionLength && name[name.size() - kExtensionLength - 1] == '.' &&
               name.ends_with(extension);
    });
}

void NormalizeLocalPath(String& path)
{
    constexpr std::string_view kScheme = "file://";
    std::string_view text = path;
    if (text.starts_with(kScheme))
        text.remove_prefix(kScheme.size());
    if (text.size() >= 2 && text.ends_with('/') && text != "file:///")
        text.remove_suffix(1);
    if (text.size() != path.GetCharCount())
        path = String(text);
}

StdioFile OpenForReading(const char* path)
{
    // Asked first: fopen accepts a folder, and waits for ever on a pipe.
    struct stat status;
    if (!path || stat(path, &status) != 0 || !S_ISREG(status.st_mode))
        return nullptr;
    return StdioFile(std::fopen(path, "rb"));
}

uint32_t ReadFileAt(void* destination, uint32_t elementSize, uint32_t count, std::FILE* file, uint64_t offset)
{
    if (!file || !destination || fseeko(file, off_t(offset), SEEK_SET) != 0)
        return 0;
    return uint32_t(std::fread(destination, elementSize, count, file));
}

uint32_t GetFileSize(std::FILE* file)
{
    const off_t position = file ? ftello(file) : -1;
    if (position < 0 || fseeko(file, 0, SEEK_END) != 0)
        return 0;
    const off_t size = ftello(file);
    fseeko(file, position, SEEK_SET);
    return ClampSize(size);
}

} // namespace Corvane::EngineCore
