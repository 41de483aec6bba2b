// Builds pack files for tests, samples and benchmarks. It shares no code with the runtime's reader.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Corvane::Authoring {

class PackWriter {
public:
    using Bytes = std::vector<uint8_t>;

    static constexpr uint8_t kNewestVersion = 5;

    // Compressed means NRV2B up to version 2 and zlib afterwards. Versions below 4 compress every entry.
    // Only a stored entry can be streamed, and only from version 5 on.
    enum class Storage { Compressed, Stored };

    explicit PackWriter(uint8_t version = kNewestVersion) : m_version(version) {}

    PackWriter& Add(std::string_view name, std::span<const uint8_t> content, Storage storage = Storage::Compressed);
    PackWriter& Add(std::string_view name, std::string_view text, Storage storage = Storage::Compressed);
    // Adds every file below the folder under its relative path, in name order, but for those that `leaveOut` names
    // by their path below the folder. Movies are stored.
    bool AddFolder(const std::filesystem::path& folder, std::span<const std::filesystem::path> leaveOut = {});

    // No bytes when an entry could not be compressed or the pack would pass 4 GiB.
    Bytes Build() const;
    // Replaces a file of that name, or the link, whole once the new pack is written, with the permissions of the file
    // that it replaces; nothing else is touched.
    bool Save(const std::filesystem::path& path) const;

private:
    struct Entry {
        std::string name;
        Bytes data;
        size_t unpackedSize;
        Storage storage;
    };

    Bytes BuildTable() const;

    uint8_t m_version;
    bool m_failed = false;
    std::vector<Entry> m_entries;
};

} // namespace Corvane::Authoring
