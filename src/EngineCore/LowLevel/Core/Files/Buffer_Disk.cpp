#include "EngineCore/LowLevel/Core/Files/Buffer.h"

#include "EngineCore/LowLevel/Core/Files/FileSystem.h"

#include <atomic>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kReadPieceSize = 0x80000;

bool WriteAll(std::FILE* file, std::span<const uint8_t> bytes)
{
    return (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size()) &&
           std::fflush(file) == 0;
}

bool WriteInPlace(const char* path, std::span<const uint8_t> bytes)
{
    StdioFile file(std::fopen(path, "wb"));
    return file && WriteAll(file.get(), bytes) && std::fclose(file.release()) == 0;
}

bool WriteBesideAndRename(const char* path, std::span<const uint8_t> bytes, std::optional<mode_t> mode)
{
    static std::atomic<uint32_t> serial;
    const String temporary = String(path) + String::Format(".%d-%u.part", getpid(), ++serial);

    StdioFile file(std::fopen(temporary.CStr(), "wb"));
    if (!file)
        return false;
    // Some file systems have no modes, which is no reason to lose the data.
    if (mode)
        fchmod(fileno(file.get()), *mode);
    if (WriteAll(file.get(), bytes) && fsync(fileno(file.get())) == 0 && std::fclose(file.release()) == 0 &&
        std::rename(temporary.CStr(), path) == 0)
        return true;
    RemoveFile(temporary);
    return false;
}

} // namespace

bool Buffer::LoadFromFile(std::FILE* file, uint32_t offset, uint32_t size)
{
    if (!file)
        return false;
    Empty();

    const bool wholeFile = size == 0;
    const uint32_t fileSize = GetFileSize(file);
    const uint32_t available = fileSize - std::min(offset, fileSize);
    const uint32_t count = wholeFile ? available : std::min(size, available);
    if ((wholeFile && count == 0) || !Reserve(count))
        return false;

    while (m_size < count) {
        const uint32_t piece = std::min(count - m_size, kReadPieceSize);
        const uint32_t read = ReadFileAt(m_data + m_size, 1, piece, file, uint64_t(offset) + m_size);
        if (read == 0)
            break;
        m_size += read;
    }

    const bool failed = wholeFile && m_size < count;
    if (failed || m_size == 0)
        Empty(true);
    return !failed;
}

bool Buffer::LoadFromFile(const char* path, uint32_t offset, uint32_t size)
{
    return LoadFromFile(OpenForReading(path).get(), offset, size);
}

bool Buffer::SaveToFile(const char* path) const
{
    if (!path || !*path)
        return false;

    struct stat status;
    if (stat(path, &status) != 0)
        return WriteBesideAndRename(path, GetBytes(), std::nullopt);
    if (!S_ISREG(status.st_mode))
        return WriteInPlace(path, GetBytes());

    // A rename by itself would replace a link rather than its target, and override a file's write protection.
    char target[PATH_MAX];
    return realpath(path, target) && access(target, W_OK) == 0 &&
           WriteBesideAndRename(target, GetBytes(), status.st_mode & ACCESSPERMS);
}

} // namespace Corvane::EngineCore
