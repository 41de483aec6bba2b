#include "authoring/PackWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ucl/ucl.h>
#include <zlib.h>

namespace Corvane::Authoring {

namespace {

using Bytes = PackWriter::Bytes;

constexpr uint8_t kVersionZlib = 3;
constexpr uint8_t kVersionStoredEntries = 4;
constexpr uint32_t kHeaderMark = 8;
constexpr size_t kHeaderSize = 25;
constexpr size_t kStoredScrambledSize = 4096;
// A name that is taken is tried again with another; the stem is cut to leave room for the rest in a file name.
constexpr int kPartAttempts = 100;
constexpr size_t kMaxStemSize = 200;

void Put(Bytes& bytes, uint64_t value, int width)
{
    for (int byte = 0; byte < width; ++byte)
        bytes.push_back(static_cast<uint8_t>(value >> 8 * byte));
}

uint32_t Checksum(const Bytes& bytes)
{
    return static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

void PutScrambled(Bytes& pack, const Bytes& plain, size_t scrambledSize, uint32_t key, size_t phase)
{
    const size_t start = pack.size();
    pack.insert(pack.end(), plain.begin(), plain.end());
    for (size_t index = 0; index < std::min(scrambledSize, plain.size()); ++index)
        pack[start + index] ^= static_cast<uint8_t>(key >> 8 * ((phase + index) % 4));
}

std::optional<Bytes> CompressZlib(std::span<const uint8_t> content)
{
    uLongf size = compressBound(content.size());
    Bytes packed(size);
    if (compress2(packed.data(), &size, content.data(), content.size(), Z_BEST_COMPRESSION) != Z_OK)
        return std::nullopt;
    packed.resize(size);
    return packed;
}

std::optional<Bytes> CompressNrv2b(std::span<const uint8_t> content)
{
    constexpr int kLevel = 7;
    Bytes packed(content.size() + content.size() / 8 + 256); // UCL's worst case
    ucl_uint size = 0;
    if (ucl_init() != UCL_E_OK ||
        ucl_nrv2b_99_compress(content.data(), static_cast<ucl_uint>(content.size()), packed.data(), &size, nullptr,
                              kLevel, nullptr, nullptr) != UCL_E_OK)
        return std::nullopt;
    packed.resize(size);
    return packed;
}

bool WriteAll(int file, std::span<const uint8_t> bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = write(file, bytes.data(), bytes.size());
        if (written < 0 && errno != EINTR)
            return false;
        bytes = bytes.subspan(size_t(std::max<ssize_t>(written, 0)));
    }
    return true;
}

} // namespace

PackWriter& PackWriter::Add(std::string_view name, std::span<const uint8_t> content, Storage storage)
{
    const bool canStore = m_version >= kVersionStoredEntries;
    if (storage == Storage::Compressed || !canStore) {
        std::optional<Bytes> packed = m_version >= kVersionZlib ? CompressZlib(content) : CompressNrv2b(content);
        if (!packed) {
            m_failed = true;
            return *this;
        }
        // A streaming reader takes equal sizes to mean a stored entry.
        if (!canStore || packed->size() != content.size()) {
            m_entries.push_back({std::string(name), std::move(*packed), content.size(), Storage::Compressed});
            return *this;
        }
    }
    m_entries.push_back({std::string(name), {content.begin(), content.end()}, content.size(), Storage::Stored});
    return *this;
}

PackWriter& PackWriter::Add(std::string_view name, std::string_view text, Storage storage)
{
    return Add(name, {reinterpret_cast<const uint8_t*>(text.data()), text.size()}, storage);
}

bool PackWriter::AddFolder(const std::filesystem::path& folder, std::span<const std::filesystem::path> leaveOut)
{
    std::error_code error;
    std::vector<std::filesystem::path> files;
    for (std::filesystem::recursive_directory_iterator item(folder, error), end; !error && item != end;
         item.increment(error)) {
        if (item->is_regular_file(error) &&
            std::ranges::find(leaveOut, item->path().lexically_relative(folder)) == leaveOut.end())
            files.push_back(item->path());
    }
    if (error)
        return false;

    std::ranges::sort(files);
    for (const std::filesystem::path& path : files) {
        std::ifstream file(path, std::ios::binary);
        if (!file)
            return false;
        const Bytes content(std::istreambuf_iterator<char>(file), {});
        Add(path.lexically_relative(folder).generic_string(), content,
            path.extension() == ".ogg" ? Storage::Stored : Storage::Compressed);
    }
    return true;
}

Bytes PackWriter::BuildTable() const
{
    Bytes table;
    size_t dataOffset = 0;
    for (const Entry& entry : m_entries) {
        Put(table, entry.name.size(), 4);
        table.insert(table.end(), entry.name.begin(), entry.name.end());
        Put(table, dataOffset, 4);
        Put(table, entry.data.size(), 4);
        Put(table, entry.unpackedSize, 4);
        Put(table, Checksum(entry.data), 4);
        Put(table, 0, 2); // flags
        dataOffset += entry.data.size();
    }
    return table;
}

Bytes PackWriter::Build() const
{
    const Bytes table = BuildTable();
    const uint32_t key = Checksum(table);

    Bytes pack;
    Put(pack, m_version, 1);
    Put(pack, kHeaderMark, 4);
    Put(pack, 0, 8); // reserved
    Put(pack, key, 4);
    Put(pack, m_entries.size(), 4);
    Put(pack, kHeaderSize + table.size(), 4);
    PutScrambled(pack, table, table.size(), key, 0);

    for (const Entry& entry : m_entries) {
        const size_t phase = m_version >= kVersionStoredEntries ? 0 : pack.size() - kHeaderSize;
        const size_t scrambledSize = entry.storage == Storage::Stored ? kStoredScrambledSize : entry.data.size();
        PutScrambled(pack, entry.data, scrambledSize, key, phase);
    }
    if (m_failed || pack.size() > UINT32_MAX)
        pack.clear();
    return pack;
}

bool PackWriter::Save(const std::filesystem::path& path) const
{
    const Bytes pack = Build();
    if (pack.empty())
        return false;
    // Written beside the pack under a name of its own, in a file made anew, so that no file or link of that name is
    // written through; an old pack stays whole until the new one is.
    // A pack that is replaced keeps who may read it, and the new one is never readable by more while it is written.
    struct stat old {};
    const bool replaces = stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replaces ? old.st_mode & (S_IRWXU | S_IRWXG | S_IRWXO) : 0666;
    std::random_device random;
    const std::string stem = "." + path.filename().string().substr(0, kMaxStemSize) + ".";
    for (int attempt = 0; attempt < kPartAttempts; ++attempt) {
        char suffix[20];
        std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
        const std::filesystem::path part = path.parent_path() / (stem + suffix + ".part");
        const int file = open(part.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (file < 0 && errno == EEXIST)
            continue;
        if (file < 0)
            return false;
        const bool written = WriteAll(file, pack) && (!replaces || fchmod(file, mode) == 0) && fsync(file) == 0;
        if (close(file) == 0 && written && rename(part.c_str(), path.c_str()) == 0)
            return true;
        unlink(part.c_str());
        return false;
    }
    return false;
}

} // namespace Corvane::Authoring
