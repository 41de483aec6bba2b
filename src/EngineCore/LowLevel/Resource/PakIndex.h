// The header and the entry table of a pack. After the 25-byte header comes the scrambled table, then the entries' data.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Flags.h"

#include <cstdio>

namespace Corvane::EngineCore {

class Buffer;

struct PakFileEntry {
    // No earlier entry has this checksum for other data, so the checksum can stand for the content.
    enum class Flag : uint16_t { UniqueContent = 0x4 };

    String name;
    uint32_t dataOffset = 0; // from the end of the table
    uint32_t storedSize = 0;
    uint32_t unpackedSize = 0;
    uint32_t crc = 0; // of the stored bytes before scrambling
    Flags<Flag> flags;
};

struct PakIndex {
    static constexpr uint32_t kHeaderSize = 25;

    static constexpr uint8_t kVersionTableChecksum = 2;
    static constexpr uint8_t kVersionZLIB = 3;
    static constexpr uint8_t kVersionStoredEntries = 4;
    static constexpr uint8_t kVersionPartialReads = 5;

    // Reads and checks the header and the table, and gives the records in the order of the table.
    bool Read(std::FILE* file, uint32_t offset, Array<PakFileEntry>& records);
    // Fills `entries`. Of records whose names have the same checksum, the first stays.
    bool Build(Array<PakFileEntry> records);

    // Whether the entry's data lie within the file. A pack that was cut short still opens.
    bool HoldsData(const PakFileEntry& entry) const
    {
        return uint64_t(tableEnd) + entry.dataOffset + entry.storedSize <= fileSize;
    }
    // Scrambles or unscrambles `count` bytes from `first` on.
    void Scramble(Buffer& bytes, uint32_t first, uint32_t count, uint32_t phase) const;
    // The key phase of an entry's first byte.
    uint32_t GetDataPhase(const PakFileEntry& entry) const;

    uint8_t version = 0;
    uint32_t key = 0;
    uint32_t packOffset = 0;
    uint32_t tableEnd = 0; // a position in the file
    uint32_t fileSize = 0;
    IntegerHashTable<PakFileEntry> entries; // by the checksum of the name
};

} // namespace Corvane::EngineCore
