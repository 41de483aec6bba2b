#include "EngineCore/LowLevel/Resource/PakFile.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "authoring/PackWriter.h"
#include "support/ByteBuilder.h"
#include "support/FileServices.h"

#include <map>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using Authoring::PackWriter;
using Storage = PackWriter::Storage;

class Packs : public FileServices {
protected:
    bool Open(const Bytes& bytes, const PakOpenOptions& options = {})
    {
        WriteBytes(path.CStr(), bytes);
        pack.SetEnabled(true);
        return pack.Open(path, options);
    }

    std::optional<Bytes> Read(std::string_view name, uint32_t offset = 0, uint32_t length = 0)
    {
        Buffer content;
        uint32_t totalSize;
        return pack.OpenFile(name, content, totalSize, offset, length) ? std::optional(BytesOf(content)) : std::nullopt;
    }

    const String path{home / "test.qmk"};
    PakFile pack;
};

TEST_F(Packs, EveryEntryOfEveryVersionReadsBackAtAnyOffset)
{
    std::map<std::string, Bytes> files = {{"sparse", Bytes(5'000'000, 3)},
                                          {"zlib stream", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}}};
    for (const size_t size : {0, 1, 4096, 4097})
        files[std::to_string(size)] = Noise(size);

    for (uint8_t version = 1; version <= 5; ++version) {
        PackWriter writer(version);
        for (const auto& [name, content] : files) {
            writer.Add("compressed/" + name, content);
            if (version >= 4)
                writer.Add("stored/" + name, content, Storage::Stored);
        }
        for (const uint32_t offset : {0, 41}) {
            SCOPED_TRACE(testing::Message() << "version " << int(version) << " at " << offset);
            ASSERT_TRUE(Open(ByteBuilder().Fill(offset).Raw(writer.Build()), {.offset = offset}));
            EXPECT_TRUE(PakFile::CheckFile(path, offset));
            for (const auto& [name, content] : files) {
                EXPECT_TRUE(Read("compressed/" + name) == content) << name;
                EXPECT_TRUE(version < 4 || Read("stored/" + name) == content) << name;
            }
        }
    }
    EXPECT_TRUE(log.Problems().empty());
}

TEST_F(Packs, APackWrittenOutByteByByteOpens)
{
    // clang-format off
    const Bytes bytes = {
        3, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // version, mark, reserved
        0x58, 0x0E, 0x66, 0xC5, 2, 0, 0, 0, 84, 0, 0, 0, // key, entries, end of the table
        // The table
        0x56, 0x0E, 0x66, 0xC5, 0x1F, 0x6F, 0x0B, 0xA0, 0x2B, 0x21, 0x34, 0xA4, 0x3B, 0x6B, 0x48,
        0xA2, 0x39, 0x63, 0x66, 0xC5, 0x58, 0x0E, 0x6C, 0xC5, 0x58, 0x0E, 0x64, 0xC5, 0x58, 0x0E,
        0xAC, 0xB5, 0x95, 0x32, 0x66, 0xC5, 0x59, 0x0E, 0x66, 0xC5, 0x3A, 0x04, 0x66, 0xC5, 0x58,
        0x06, 0x66, 0xC5, 0x58, 0x0E, 0x66, 0xC5, 0x58, 0x71, 0x2D, 0x72, 0xBC, 0x0E, 0x66,
        // "hi" and "" as zlib streams, the key running on from the table
        0xBD, 0x82, 0xC5, 0xAE, 0xC1, 0x58, 0x0F, 0x5D, 0xC5, 0x8A,
        0x76, 0xBC, 0xC6, 0x58, 0x0E, 0x66, 0xC5, 0x59,
    };
    // clang-format on
    String mainEntry = "Games/";
    ASSERT_TRUE(Open(bytes, {.mainEntry = &mainEntry}));
    EXPECT_EQ(mainEntry.View(), "Race");
    EXPECT_EQ(Read("Games/Race.gam"), (Bytes{'h', 'i'}));
    EXPECT_EQ(PackWriter(3).Add("Games/Race.gam", "hi").Add("b", "").Build(), bytes);
}

TEST_F(Packs, LookUpNormalisesNamesAndTheFirstDuplicateWins)
{
    const std::string inner = "x" + home / "c";
    ASSERT_TRUE(
        Open(PackWriter().Add("a/b", "1").Add("a/b", "2").Add("twin", "1").Add(inner, "3").Add("late", "2").Build()));
    for (const std::string& name : {std::string("a/b"), std::string("a\\b"), std::string("a/b/"), home / "a/b"})
        EXPECT_EQ(Read(name), Bytes{'1'}) << name;
    EXPECT_EQ(Read(inner), Bytes{'3'});
    EXPECT_FALSE(Read("A/b"));

    EXPECT_NE(pack.GetFileCRC("a/b"), 0u);
    EXPECT_EQ(pack.GetFileCRC("twin"), 0u) << "the same checksum for other data";
    EXPECT_NE(pack.GetFileCRC("late"), 0u) << "a dropped duplicate does not count";
    pack.SetEnabled(false);
    EXPECT_FALSE(Read("a/b"));
}

TEST_F(Packs, OnlyStoredEntriesOfVersionFiveAreReadInParts)
{
    const Bytes noise = Noise(6000);
    const Bytes plain(6000, 1);
    ASSERT_TRUE(Open(PackWriter(5).Add("stored", noise, Storage::Stored).Add("compressed", plain).Build()));
    EXPECT_EQ(Read("stored", 0, 5000), Bytes(noise.begin(), noise.begin() + 5000));
    EXPECT_EQ(Read("stored", 4097, 9999), Bytes(noise.begin() + 4097, noise.end()));
    EXPECT_FALSE(Read("stored", 4096, 1));
    EXPECT_FALSE(Read("stored", 4097, 0));
    EXPECT_FALSE(Read("stored", 6000, 1));
    EXPECT_EQ(Read("compressed", 0, 10), plain);
    EXPECT_FALSE(Read("compressed", 4097, 10));

    ASSERT_TRUE(Open(PackWriter(4).Add("stored", noise, Storage::Stored).Build()));
    EXPECT_EQ(Read("stored", 4097, 10), noise);
}

TEST_F(Packs, AStoredEntryReportsItsStoredSize)
{
    const Bytes content = Noise(5000);
    const Bytes table = ByteBuilder().Str("a").U32(0, content.size(), 0, Crc32::Compute(content)).U16(0);
    const uint32_t key = Crc32::Compute(table);
    const auto scrambled = [key](Bytes bytes) {
        for (size_t index = 0; index < std::min<size_t>(bytes.size(), 4096); ++index)
            bytes[index] ^= uint8_t(key >> 8 * (index % 4));
        return bytes;
    };
    ASSERT_TRUE(Open(
        ByteBuilder().U8(4).U32(8, 0, 0, key, 1, 25 + table.size()).Raw(scrambled(table)).Raw(scrambled(content))));

    Buffer output;
    uint32_t totalSize = 0;
    ASSERT_TRUE(pack.OpenFile("a", output, totalSize));
    EXPECT_EQ(BytesOf(output), content);
    EXPECT_EQ(totalSize, content.size());
}

TEST_F(Packs, ACutOrCorruptedPackNeverGivesWrongBytesOrTakesMuchMemory)
{
    const Bytes content = ByteBuilder().Fill(50, 1).Raw(Noise(20));
    for (uint8_t version = 1; version <= 5; ++version) {
        const Bytes whole = PackWriter(version).Add("file", content).Build();
        for (size_t position = 0; position < whole.size(); ++position) {
            SCOPED_TRACE(testing::Message() << "version " << int(version) << " byte " << position);
            EXPECT_FALSE(Open({whole.begin(), whole.begin() + position}) && Read("file"));
            EXPECT_FALSE(PakFile::CheckFile(path));

            Bytes corrupted = whole;
            corrupted[position] ^= 0x80;
            Buffer output;
            uint32_t totalSize;
            if (Open(corrupted) && pack.OpenFile("file", output, totalSize)) {
                EXPECT_EQ(BytesOf(output), content);
            }
            EXPECT_LT(output.GetCapacity(), 8'000'000u);
        }
    }
    EXPECT_TRUE(log.Contains("PakFile::OpenFile : Open file CRC Check failed"));
}

TEST_F(Packs, AnEntryWithASoundChecksumAndABrokenStreamFails)
{
    // Version 1 has no table checksum, so a key of 0 leaves everything unscrambled.
    for (uint32_t seed = 0; seed < 200; ++seed) {
        const Bytes stream = seed < 8 ? Bytes(seed, 0) : Noise(seed % 40, seed);
        const ByteBuilder table = ByteBuilder().Str("a").U32(0, stream.size(), 1000, Crc32::Compute(stream)).U16(0);
        ASSERT_TRUE(Open(ByteBuilder().U8(1).U32(8, 0, 0, 0, 1, 25 + table.Size()).Raw(table).Raw(stream)));
        EXPECT_FALSE(Read("a")) << seed;
    }
    EXPECT_TRUE(log.Contains("PakFile::OpenFile : Decompression failed - file must be corrupted"));
}

// An NRV2B stream written bit by bit: the decoder fetches a byte of flags whenever it runs out of them, between the
// literal and offset bytes.
class NRV2BStream {
public:
    NRV2BStream& Bit(bool bit)
    {
        if (m_bitsLeft == 0) {
            m_flagsAt = m_bytes.size();
            m_bytes.push_back(0);
            m_bitsLeft = 8;
        }
        --m_bitsLeft;
        m_bytes[m_flagsAt] |= uint8_t(bit) << m_bitsLeft;
        return *this;
    }
    NRV2BStream& Byte(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    // A number of at least 2: its bits below the leading one, each followed by whether it is the last.
    NRV2BStream& Gamma(uint32_t value)
    {
        int top = 31;
        while (!(value >> top))
            --top;
        for (int bit = top - 1; bit >= 0; --bit)
            Bit((value >> bit) & 1).Bit(bit == 0);
        return *this;
    }
    // One literal, then a copy of it `length` times, then the end.
    static Bytes Run(uint8_t literal, uint32_t length)
    {
        NRV2BStream stream;
        stream.Bit(1).Byte(literal).Bit(0).Gamma(3).Byte(0); // an offset of 1
        stream.Bit(0).Bit(0).Gamma(length - 3);              // lengths above 3 have a code of their own
        stream.Bit(0).Gamma(0x1000002).Byte(0xFF);
        return std::move(stream.m_bytes);
    }

private:
    Bytes m_bytes;
    size_t m_flagsAt = 0;
    int m_bitsLeft = 0;
};

TEST_F(Packs, AnOldEntryIsNotGivenMoreRoomThanItsPackedBytesCanFill)
{
    const struct {
        uint32_t runLength;
        uint32_t unpackedSize;
        bool reads;
    } cases[] = {
        {3000, 3001, true},
        {3000, 0x8A000000, false},       // the size alone asks for too much
        {0x8A000000, 0x8A000001, false}, // a sound stream that a few bytes make grow without end
    };
    for (const auto& [runLength, unpackedSize, reads] : cases) {
        SCOPED_TRACE(runLength);
        const Bytes stream = NRV2BStream::Run('x', runLength);
        const ByteBuilder table =
            ByteBuilder().Str("a").U32(0, stream.size(), unpackedSize, Crc32::Compute(stream)).U16(0);
        ASSERT_TRUE(Open(ByteBuilder().U8(1).U32(8, 0, 0, 0, 1, 25 + table.Size()).Raw(table).Raw(stream)));
        Buffer output;
        uint32_t totalSize;
        EXPECT_EQ(pack.OpenFile("a", output, totalSize), reads);
        if (reads) {
            EXPECT_EQ(BytesOf(output), Bytes(runLength + 1, 'x'));
        }
        EXPECT_LT(output.GetCapacity(), 8'000'000u);
    }
}

TEST_F(Packs, OpeningTakesTimeInProportionToTheEntries)
{
    const auto processorTimeToOpen = [&](uint32_t count) {
        PackWriter writer;
        for (uint32_t index = 0; index < count; ++index)
            writer.Add("Resources/" + std::to_string(index), std::to_string(index), Storage::Stored);
        EXPECT_TRUE(writer.Save(path.CStr()));
        const std::clock_t start = std::clock();
        EXPECT_TRUE(pack.Open(path));
        EXPECT_EQ(pack.GetEntries().size(), count);
        return std::clock() - start;
    };
    const std::clock_t few = processorTimeToOpen(2'000);
    const std::clock_t many = processorTimeToOpen(50'000);
    RecordProperty("microseconds", int(many));
    EXPECT_LT(many, few * 200) << "linear would be 25 times as long, and quadratic 625";
}

} // namespace
} // namespace Corvane::EngineCore
