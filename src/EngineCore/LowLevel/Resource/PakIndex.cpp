#include "EngineCore/LowLevel/Resource/PakIndex.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"

#include <unordered_map>

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kHeaderMark = 8;
constexpr uint32_t kHeaderReservedSize = 8;
constexpr uint32_t kMinRecordSize = 22;

bool LoadExactly(std::FILE* file, uint32_t offset, uint32_t size, Buffer& bytes)
{
    return size == 0 || (bytes.LoadFromFile(file, offset, size) && bytes.GetSize() == size);
}

bool ParseRecords(const Buffer& table, uint32_t count, uint32_t fileSize, Array<PakFileEntry>& records)
{
    File reader;
    if (!reader.OpenBytes(table.GetBytes()) || !reader.CheckCount(count, kMinRecordSize) || !records.Resize(count))
        return false;
    for (PakFileEntry& entry : records) {
        reader >> entry.name >> entry.dataOffset >> entry.storedSize >> entry.unpackedSize >> entry.crc >> entry.flags;
        if (reader.HasOverrun() || uint64_t(entry.dataOffset) + entry.storedSize > fileSize)
            return false;
    }
    return true;
}

// Tracks which data each content checksum has been seen with.
class ContentKeys {
public:
    bool IsUnique(const PakFileEntry& entry)
    {
        Seen& seen = m_seen.try_emplace(entry.crc, Seen{entry.dataOffset, true}).first->second;
        return seen.alwaysThere &= seen.dataOffset == entry.dataOffset;
    }

private:
    struct Seen {
        uint32_t dataOffset;
        bool alwaysThere;
    };
    std::unordered_map<uint32_t, Seen> m_seen;
};

} // namespace

bool PakIndex::Read(std::FILE* file, uint32_t offset, Array<PakFileEntry>& records)
{
    packOffset = offset;
    fileSize = GetFileSize(file);

    Buffer bytes;
    File header;
    if (!LoadExactly(file, offset, kHeaderSize, bytes) || !header.OpenBytes(bytes.GetBytes()))
        return false;
    uint32_t mark, entryCount, endInPack;
    header >> version >> mark;
    header.Skip(kHeaderReservedSize) >> key >> entryCount >> endInPack;
    if (mark != kHeaderMark || endInPack < kHeaderSize || uint64_t(offset) + endInPack > fileSize)
        return false;
    tableEnd = offset + endInPack;

    Buffer table;
    if (!LoadExactly(file, offset + kHeaderSize, endInPack - kHeaderSize, table))
        return false;
    Scramble(table, 0, table.GetSize(), 0);
    if (version >= kVersionTableChecksum && Crc32::Compute(table.GetBytes()) != key)
        return false;
    return ParseRecords(table, entryCount, fileSize, records);
}

bool PakIndex::Build(Array<PakFileEntry> records)
{
    struct Place {
        uint32_t nameCrc;
        uint32_t record;
    };
    Array<Place> order;
    Array<bool> kept;
    if (!order.Reserve(records.GetCount()) || !kept.Resize(records.GetCount()) || !entries.Reserve(records.GetCount()))
        return false;

    for (uint32_t record = 0; record < records.GetCount(); ++record)
        order.Add({Crc32::Compute(records[record].name.View()), record});
    std::ranges::stable_sort(order, {}, &Place::nameCrc);
    order.Resize(std::ranges::unique(order, {}, &Place::nameCrc).begin() - order.begin());

    for (const Place& place : order)
        kept[place.record] = true;
    ContentKeys contentKeys;
    for (uint32_t record = 0; record < records.GetCount(); ++record) {
        if (kept[record])
            records[record].flags.Set(PakFileEntry::Flag::UniqueContent, contentKeys.IsUnique(records[record]));
    }

    // In ascending order, so that each one is appended.
    for (const Place& place : order)
        entries.Add(place.nameCrc, std::move(records[place.record]));
    return true;
}

void PakIndex::Scramble(Buffer& bytes, uint32_t first, uint32_t count, uint32_t phase) const
{
    bytes.XOR(sizeof key, &key, first, count, phase);
}

uint32_t PakIndex::GetDataPhase(const PakFileEntry& entry) const
{
    // In the older versions the key runs on from the table through all the data.
    return version >= kVersionStoredEntries ? 0 : (tableEnd - packOffset - kHeaderSize + entry.dataOffset) % sizeof key;
}

} // namespace Corvane::EngineCore
