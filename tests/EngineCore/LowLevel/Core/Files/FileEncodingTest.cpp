#include "EngineCore/LowLevel/Core/Files/File.h"

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/Math/WaveFunction.h"
#include "support/ByteBuilder.h"
#include "support/FileServices.h"

namespace Corvane::EngineCore {
namespace {

using namespace Testing;

enum class Kind : uint16_t { Plain, Fancy };
enum class Option : uint8_t { Visible = 0x1, Locked = 0x4 };

struct Record {
    int8_t small = 0;
    bool enabled = false;
    Kind kind = Kind::Plain;
    Kind narrowKind = Kind::Plain;
    Flags<Option> options;
    Flags<Option> oneOption;
    String name;
    GFXColor color;
    Vector2 size;
    Vector3 position;
    Quaternion rotation;
    WaveFunction wave;
    Array<String> tags;
    std::array<int16_t, 2> pair{};

    static void Fields(auto& self, File& file)
    {
        file.Transfer(self.small, self.enabled, self.kind, StoredAs<uint8_t>(self.narrowKind), self.options,
                      FlagByte(self.oneOption, Option::Locked), Spare<uint16_t>{7}, self.name, self.color);
        if (FileSection outer{file}) {
            file.Transfer(self.size, self.position, self.rotation);
            if (FileSection inner{file})
                file.Transfer(self.wave);
        }
        file.Transfer(self.tags, self.pair);
    }
};

Bytes RecordBytes()
{
    ByteBuilder bytes;
    bytes.U8(-2, 1).U16(1).U8(1, 5, 1).U16(7).U8(3, 0, 0, 0, 'a', 'b', 'c').U8(0x44, 0x33, 0x22, 0x11);
    bytes.U32(60).F32(1, 2, 3, 4, 5, 6, 7, 8, 9).U32(20).U8(2, 0).U16(0).F32(10, 11, 12, 13);
    return bytes.U32(2).Str("").Str("x").U16(-1, 0x1234);
}

Bytes Written(auto write, bool binary = true)
{
    File file;
    EXPECT_TRUE(file.OpenForSave("unused", binary, 0));
    write(file);
    const Bytes bytes = BytesOf(file.GetBuffer());
    file.Discard();
    return bytes;
}

TEST(FileEncoding, OneListOfFieldsReadsAndWritesTheSameBytes)
{
    File file;
    EXPECT_TRUE(file.OpenBytes(RecordBytes()));
    const auto record = file.Read<Record>();
    EXPECT_FALSE(file.HasOverrun());
    EXPECT_EQ(file.GetRemaining(), 0u);

    EXPECT_EQ(record.small, -2);
    EXPECT_EQ(record.narrowKind, Kind::Fancy);
    EXPECT_EQ(record.oneOption, Option::Locked);
    EXPECT_EQ(record.name.View(), "abc");
    EXPECT_EQ(record.color, GFXColor::FromBytes(0x11, 0x22, 0x33, 0x44));
    EXPECT_EQ(record.position, Vector3(3, 4, 5));
    EXPECT_EQ(record.rotation.w, 9);
    EXPECT_EQ(record.wave, (WaveFunction{WaveType::Triangle, 10, 11, 12, 13}));
    EXPECT_EQ(Written([&](File& out) { out << record; }), RecordBytes());
}

TEST(FileEncoding, EveryCutOfARecordIsAnOverrunThatOutlastsClosing)
{
    const Bytes whole = RecordBytes();
    File file;
    for (size_t size = 0; size < whole.size(); ++size) {
        EXPECT_TRUE(file.OpenBytes({whole.data(), size}));
        EXPECT_FALSE(file.HasOverrun());
        file.Read<Record>();
        file.Close();
        EXPECT_TRUE(file.HasOverrun()) << size;
    }
}

TEST(FileEncoding, ReadsPastTheEndGiveNeutralValues)
{
    File file;
    EXPECT_TRUE(file.OpenBytes(Bytes{1, 2, 3}));
    EXPECT_EQ(file.Read<uint32_t>(), 0u);
    EXPECT_EQ(file.Read<uint8_t>(), 0xFF);

    EXPECT_TRUE(file.OpenBytes(Bytes{1, 2}));
    Bytes block(4, 9);
    EXPECT_TRUE(file.ReadBuffer(block.data(), 2, 2).HasOverrun());
    EXPECT_EQ(block, (Bytes{1, 2, 0, 0}));

    EXPECT_TRUE(file.OpenBytes(ByteBuilder().U32(0xFFFFFFFE).Text("abc").Get()));
    EXPECT_TRUE(file.Read<String>().IsEmpty());
    EXPECT_TRUE(file.HasOverrun());
}

TEST(FileEncoding, AStringAboveTheLimitSkipsOnlyItsCount)
{
    File file;
    EXPECT_TRUE(file.OpenBytes(ByteBuilder().Str("abc").Get()));
    String text = "old";
    file.ReadString(text, 2);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(file.Read<char>(), 'a');
    EXPECT_FALSE(file.HasOverrun());
}

TEST(FileEncoding, CountsAndEnumerationsAreCheckedAsTheyAreRead)
{
    File file;
    EXPECT_TRUE(file.OpenBytes(ByteBuilder().U16(2).Fill(8).Get()));
    EXPECT_EQ(file.ReadCount<uint16_t>(4), 2u);
    EXPECT_TRUE(file.CheckCompressedCount(1000, 4));
    EXPECT_FALSE(file.CheckCompressedCount(10'000, 4));

    EXPECT_TRUE(file.OpenBytes(ByteBuilder().U32(0x40000001).Fill(8).Get())); // times 4 is 4, in 32 bits
    EXPECT_EQ(file.ReadCount(4), 0u);
    EXPECT_TRUE(file.HasOverrun());

    EXPECT_TRUE(file.OpenBytes(ByteBuilder().U16(1, 2).Get()));
    EXPECT_EQ(file.ReadEnum(Kind::Fancy), Kind::Fancy);
    EXPECT_EQ(file.ReadEnum(Kind::Fancy), Kind::Plain);
    EXPECT_TRUE(file.HasOverrun());
}

TEST(FileEncoding, LeavingASectionSkipsItsRestAndATrailingOneMayBeAbsent)
{
    File file;
    EXPECT_TRUE(file.OpenBytes(ByteBuilder().U32(6).U16(1, 2, 3).U8(42).Get()));
    if (FileSection section{file}) {
        EXPECT_EQ(file.GetCurrentSectionSize(), 6u);
        EXPECT_EQ(file.Read<uint16_t>(), 1);
    }
    EXPECT_EQ(file.Read<uint8_t>(), 42);
    EXPECT_FALSE(file.BeginReadSection());
    EXPECT_FALSE(file.HasOverrun());

    EXPECT_TRUE(file.OpenBytes(Bytes{0, 0, 0}));
    EXPECT_FALSE(file.BeginReadSection());
    EXPECT_TRUE(file.HasOverrun());

    EXPECT_TRUE(file.OpenBytes(ByteBuilder().U32(0xFFFFFFFC, 0).Get()));
    file.BeginReadSection();
    file.EndReadSection();
    EXPECT_TRUE(file.HasOverrun());
    EXPECT_EQ(file.GetRemaining(), 0u);
}

TEST(FileEncoding, CompressedBlocksAreZlibStreamsOfTheExpectedSize)
{
    const Bytes block = ByteBuilder().Fill(300, 7).Raw(Noise(100));
    const Bytes stored = ByteBuilder().Compressed(block);
    EXPECT_EQ(Written([&](File& file) { file.WriteCompressedBuffer(block.data(), 4, 100); }), stored);

    const auto read = [](const Bytes& source, uint32_t size) -> std::optional<Bytes> {
        File file;
        EXPECT_TRUE(file.OpenBytes(source));
        Bytes result(size, 1);
        return file.ReadCompressedBuffer(result.data(), 1, size).HasOverrun() ? std::nullopt : std::optional(result);
    };
    Bytes corrupt = stored;
    corrupt[60] ^= 1;
    EXPECT_EQ(read(stored, 400), block);
    EXPECT_FALSE(read(stored, 401));
    EXPECT_FALSE(read(corrupt, 400));
    EXPECT_FALSE(read({stored.begin(), stored.end() - 1}, 400));
    EXPECT_FALSE(read(Bytes(4, 0), 400));

    const Bytes longer = ByteBuilder().Compressed(ByteBuilder().Raw(block).Raw(Noise(10'000)).Get());
    EXPECT_EQ(read(longer, 400), block);
    corrupt = longer;
    corrupt.back() ^= 1;
    EXPECT_FALSE(read(corrupt, 400));
}

TEST(FileEncoding, TextModeWritesAndParsesNumbers)
{
    const Bytes text = Written(
        [](File& file) { file << Vector3(1, -2.5f, 0.12345f) << '\n'
                              << 0xFFFFFFFFu << " " << int16_t(-7); }, false);
    EXPECT_EQ(text, ByteBuilder().Text("1.000 -2.500 0.123\n-1 -7").Get());

    File file;
    EXPECT_TRUE(file.OpenBytes(text, {.binary = false}));
    EXPECT_EQ(file.Read<Vector3>(), Vector3(1, -2.5f, 0.123f));
    EXPECT_EQ(file.Read<uint32_t>(), 0xFFFFFFFF);
    EXPECT_EQ(file.Read<int16_t>(), -7);
    EXPECT_EQ(file.Read<uint8_t>(), 0xFF);
    EXPECT_FALSE(file.HasOverrun());
}

TEST(FileEncoding, TextTokensEndOnlyAtADelimiterOrTheEnd)
{
    const Bytes text = ByteBuilder().Text("  ab c\xFFz");
    File file;
    EXPECT_TRUE(file.OpenBytes(text, {.binary = false}));
    for (const std::string_view token : {"ab", "c\xFFz", ""})
        EXPECT_EQ(file.Read<String>().View(), token);

    EXPECT_TRUE(file.OpenBytes(text, File::kWholeText));
    EXPECT_EQ(file.Read<String>().View(), "  ab c\xFFz");
}

} // namespace
} // namespace Corvane::EngineCore
