// Stateless services of the local file system. Paths go to the system as they are. Any thread.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <cstdio>

namespace Corvane::EngineCore {

class Buffer;

// In local time.
struct FileDateTime {
    uint16_t year = 0;
    uint16_t month = 0;     // 0 is January
    uint16_t dayOfWeek = 0; // 0 is Sunday
    uint16_t day = 0;       // from 1
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
    uint16_t millisecond = 0;
};

// -1, 0 or 1. The day of the week does not count.
int CompareFileDateTime(const FileDateTime& a, const FileDateTime& b);

// Whether it is a regular file that can be read.
bool FileExists(const String& path);
bool DirectoryExists(const String& path);
bool GetFileSize(const String& path, uint32_t& size);
bool GetFileModificationTime(const String& path, FileDateTime& time);

[[nodiscard]] bool ReadFile(const String& path, Buffer& content);
[[nodiscard]] bool WriteFile(const String& path, const Buffer& content);
void RemoveFile(const String& path);
// With its missing parents. True when the folder exists afterwards.
[[nodiscard]] bool CreateDirectory(const String& path);

// Both append bare names in descending order, and are true when they appended any.
bool ListDirectories(const String& folder, Array<String>& names);
// The pattern is "folder/*" or "folder/*.ext", with an extension of three characters.
bool ListFolderFiles(const String& pattern, Array<String>& names);

// Drops a leading "file://" and a final "/".
void NormalizeLocalPath(String& path);

// This platform has nothing to check about its storage, no storage manager to show, and copies no files.
constexpr bool CheckLocalStorageDevice()
{
    return true;
}
constexpr bool CheckLocalStorageSpace()
{
    return true;
}
constexpr bool CheckLocalStorageWriteAccess()
{
    return true;
}
constexpr bool CheckLocalStorageExistence()
{
    return true;
}
constexpr bool CheckLocalStorageValidity()
{
    return true;
}
constexpr bool HasPersistentStorageManager()
{
    return false;
}
constexpr bool OpenPersistentStorageManager()
{
    return false;
}
inline bool CheckFileAvailable(const String& /*source*/, const String& /*destination*/)
{
    return false;
}
inline bool FileSystemNoOp(const String& /*path*/)
{
    return false;
}

// Open files

struct StdioCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using StdioFile = std::unique_ptr<std::FILE, StdioCloser>;

// Null unless the path names a regular file.
StdioFile OpenForReading(const char* path);
// The number of whole elements read.
uint32_t ReadFileAt(void* destination, uint32_t elementSize, uint32_t count, std::FILE* file, uint64_t offset);
// 0 for no file. Sizes stop at 4 GiB - 1.
uint32_t GetFileSize(std::FILE* file);

} // namespace Corvane::EngineCore
