// A pack: one file that holds all the files of a game, scrambled and mostly compressed. Its opener enables it and hands
// it to the file manager. After Open the index does not change, and entries may be read from several threads.
#pragma once

#include "EngineCore/LowLevel/Core/Files/FileArchive.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/ProgressData.h"
#include "EngineCore/LowLevel/Resource/PakIndex.h"

namespace Corvane::EngineCore {

struct PakOpenOptions {
    // Of the pack within its file.
    uint32_t offset = 0;
    // The first entry whose name ends in the pattern is the main one. On the way in this text is a prefix ("Games/");
    // on the way out it is the entry's name less as many characters and its extension. Unchanged when there is none.
    String* mainEntry = nullptr;
    std::string_view mainEntryPattern = "gam";
    // Asks for the native plug-ins to be extracted under this folder. On the way out: where they lie, or empty.
    String* pluginFolder = nullptr;
    // From the network, so its plug-ins need a signature.
    bool downloaded = false;
};

class PakFile final : public ProgressData, public FileArchive {
public:
    ~PakFile() override { Close(); }

    [[nodiscard]] bool Open(const String& path, const PakOpenOptions& options = {});
    void Close();
    // Whether the file holds a sound table and all the data that the table promises.
    static bool CheckFile(const String& path, uint32_t offset = 0);

    // A pack finds no entry until it is enabled.
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    bool IsEnabled() const { return m_enabled; }
    // Set before the pack goes to the file manager.
    void SetMountName(std::string_view name) { m_mountName = name; }
    const String& GetMountName() const override { return m_mountName; }
    const String& GetPath() const { return m_path; }
    // In the order of their names' checksums.
    std::span<const PakFileEntry> GetEntries() const { return m_index.entries.GetValues(); }

    // Names may begin with the home directory.
    bool Contains(std::string_view name) const override { return FindEntry(name); }
    [[nodiscard]] bool OpenFile(std::string_view name, Buffer& output, uint32_t& totalSize, uint32_t offset = 0,
                                uint32_t length = 0) override;
    [[nodiscard]] bool OpenFileForFileManager(std::string_view name, Buffer& output) override;
    uint32_t GetFileCRC(std::string_view name) const override;

private:
    friend class PluginExtractor;

    enum class ReadResult { Done, BadChecksum, BadCompression };

    const PakFileEntry* FindEntry(std::string_view name) const;
    const PakFileEntry* FindExactEntry(std::string_view name) const;
    bool ReadEntry(const PakFileEntry& entry, Buffer& output);
    ReadResult Unpack(const PakFileEntry& entry, Buffer& output);
    bool ReadPart(const PakFileEntry& entry, Buffer& output, uint32_t offset, uint32_t length);
    bool AppendData(const PakFileEntry& entry, uint32_t offset, uint32_t length, Buffer& output);

    StdioFile m_file;
    Mutex m_fileMutex; // the threads share the file's position
    PakIndex m_index;
    String m_path;
    String m_mountName;
    std::atomic<bool> m_enabled = false;
};

} // namespace Corvane::EngineCore
