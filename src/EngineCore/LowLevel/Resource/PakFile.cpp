#include "EngineCore/LowLevel/Resource/PakFile.h"

#include "EngineCore/LowLevel/Core/Files/Compression.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/PluginExtractor.h"

namespace Corvane::EngineCore {

namespace {

// Only so much of a stored entry is scrambled, which lets the rest be streamed as it lies.
constexpr uint32_t kStoredScrambledSize = 4096;

constexpr uint32_t kMaxPreloadSize = FileManager::kMaxCachedFileSize - 2;

bool FindMainEntry(std::span<const PakFileEntry> records, std::string_view pattern, String& prefixThenName)
{
    const auto main =
        std::ranges::find_if(records, [&](const PakFileEntry& entry) { return entry.name.EndsWith(pattern); });
    if (main == records.end())
        return false;
    std::string_view name = main->name;
    name.remove_suffix(std::min(name.size(), pattern.size() + 1));
    name.remove_prefix(std::min<size_t>(name.size(), prefixThenName.GetCharCount()));
    prefixThenName = name;
    Log::MessageF(LogCategory::Debug, "Found entry for : %s", prefixThenName.CStr());
    return true;
}

} // namespace

bool PakFile::Open(const String& path, const PakOpenOptions& options)
{
    Close();
    m_path = path;
    m_file = OpenForReading(path.CStr());
    Array<PakFileEntry> records;
    if (!m_file || !m_index.Read(m_file.get(), options.offset, records))
        return false;

    const bool hasMainEntry = options.mainEntry && FindMainEntry(records, options.mainEntryPattern, *options.mainEntry);
    const Array<String> manifests = PluginExtractor::FindManifests(records);
    if (!m_index.Build(std::move(records)))
        return false;

    if (options.pluginFolder) {
        const bool needsSignature = options.downloaded || FileContext::Get().embedded;
        PluginExtractor(*this, needsSignature)
            .Run(manifests, hasMainEntry ? options.mainEntry->View() : "", *options.pluginFolder);
    }
    return true;
}

void PakFile::Close()
{
    m_index = {};
    if (std::exchange(m_file, nullptr))
        Log::MessageF(LogCategory::None, "Closed PAK '%s'", m_path.CStr());
}

bool PakFile::CheckFile(const String& path, uint32_t offset)
{
    const StdioFile file = OpenForReading(path.CStr());
    PakIndex index;
    Array<PakFileEntry> records;
    return file && index.Read(file.get(), offset, records) &&
           std::ranges::all_of(records, [&](const PakFileEntry& entry) { return index.HoldsData(entry); });
}

bool PakFile::OpenFile(std::string_view name, Buffer& output, uint32_t& totalSize, uint32_t offset, uint32_t length)
{
    const PakFileEntry* entry = FindEntry(name);
    if (!entry)
        return false;

    // A compressed entry can only be had whole, so it has nothing to add to its first part.
    const bool inParts = (offset != 0 || length != 0) && m_index.version >= PakIndex::kVersionPartialReads;
    const bool stored = entry->storedSize == entry->unpackedSize;
    if (inParts && !stored && offset != 0)
        return false;
    const bool whole = !inParts || !stored;
    if (!(whole ? ReadEntry(*entry, output) : ReadPart(*entry, output, offset, length)))
        return false;
    // The table need not give an unpacked size for a stored entry.
    totalSize = whole ? output.GetSize() : entry->unpackedSize;
    return true;
}

bool PakFile::OpenFileForFileManager(std::string_view name, Buffer& output)
{
    const PakFileEntry* entry = FindExactEntry(FileContext::Get().WithoutHomeDirectory(name));
    return entry && std::max(entry->storedSize, entry->unpackedSize) <= kMaxPreloadSize &&
           Unpack(*entry, output) == ReadResult::Done;
}

uint32_t PakFile::GetFileCRC(std::string_view name) const
{
    const PakFileEntry* entry = FindEntry(name);
    return entry && entry->flags.Has(PakFileEntry::Flag::UniqueContent) ? entry->crc : 0;
}

const PakFileEntry* PakFile::FindExactEntry(std::string_view name) const
{
    return m_enabled ? m_index.entries.Get(Crc32::Compute(name)) : nullptr;
}

const PakFileEntry* PakFile::FindEntry(std::string_view name) const
{
    name = FileContext::Get().WithoutHomeDirectory(name);
    if (const PakFileEntry* entry = FindExactEntry(name))
        return entry;

    String normalized(name);
    normalized.Replace('\\', '/');
    return FindExactEntry(normalized.View().substr(0, name.size() - (normalized.EndsWith("/") ? 1 : 0)));
}

bool PakFile::ReadEntry(const PakFileEntry& entry, Buffer& output)
{
    const ReadResult result = Unpack(entry, output);
    if (result == ReadResult::BadChecksum) {
        Log::Warning(LogCategory::None, "PakFile::OpenFile : Open file CRC Check failed");
    } else if (result == ReadResult::BadCompression) {
        Log::Warning(LogCategory::None, "PakFile::OpenFile : Decompression failed - file must be corrupted");
        Log::Message(LogCategory::None, "Decompression failed - file must be corrupted");
    }
    return result == ReadResult::Done;
}

// Nothing marks an entry as compressed or stored. Its checksum tells, by matching one of the two ways of scrambling.
PakFile::ReadResult PakFile::Unpack(const PakFileEntry& entry, Buffer& output)
{
    const Codec codec = m_index.version >= PakIndex::kVersionZLIB ? Codec::ZLIB : Codec::NRV2B;
    // A stored entry's sizes are equal, so this holds for both ways.
    if (entry.unpackedSize > GetMaxUnpackedSize(codec, entry.storedSize))
        return ReadResult::BadCompression;
    Buffer data;
    if (!AppendData(entry, 0, entry.storedSize, data))
        return ReadResult::BadChecksum;
    m_index.Scramble(data, 0, data.GetSize(), m_index.GetDataPhase(entry));
    const bool canBeStored = m_index.version >= PakIndex::kVersionStoredEntries;

    if (Crc32::Compute(data.GetBytes()) == entry.crc) {
        const uint32_t room = std::min(entry.unpackedSize, UINT32_MAX - 1) + 1;
        const bool decompressed = Decompress(codec, data.GetBytes(), room, output);
        // Both ways are the same for a small entry, and a stored one may itself be a zlib stream.
        const bool looksStored = canBeStored && entry.storedSize == entry.unpackedSize;
        if (decompressed && (!looksStored || output.GetSize() == entry.unpackedSize))
            return ReadResult::Done;
        if (!looksStored)
            return ReadResult::BadCompression;
    } else {
        m_index.Scramble(data, kStoredScrambledSize, data.GetSize(), 0);
        if (!canBeStored || Crc32::Compute(data.GetBytes()) != entry.crc)
            return ReadResult::BadChecksum;
    }

    // The caller's storage is kept when it is large enough.
    if (output.GetCapacity() < data.GetSize()) {
        output = std::move(data);
    } else {
        output.Empty();
        output.AddData(data.GetBytes());
    }
    return ReadResult::Done;
}

bool PakFile::ReadPart(const PakFileEntry& entry, Buffer& output, uint32_t offset, uint32_t length)
{
    if (length == 0 || offset >= entry.storedSize || (offset != 0 && offset <= kStoredScrambledSize))
        return false;
    length = std::min(length, entry.storedSize - offset);
    if (offset != 0)
        return AppendData(entry, offset, length, output);

    output.Empty();
    if (!AppendData(entry, 0, length, output))
        return false;
    m_index.Scramble(output, 0, kStoredScrambledSize, 0);
    return true;
}

bool PakFile::AppendData(const PakFileEntry& entry, uint32_t offset, uint32_t length, Buffer& output)
{
    const uint32_t oldSize = output.GetSize();
    if (!m_index.HoldsData(entry) || !output.AddData(length, nullptr))
        return false;

    const uint64_t position = uint64_t(m_index.tableEnd) + entry.dataOffset + offset;
    const std::scoped_lock lock(m_fileMutex);
    if (ReadFileAt(output.GetData() + oldSize, 1, length, m_file.get(), position) == length)
        return true;
    output.SetDataSize(oldSize);
    return false;
}

} // namespace Corvane::EngineCore
