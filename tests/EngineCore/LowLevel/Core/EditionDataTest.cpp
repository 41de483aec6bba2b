#include "EngineCore/LowLevel/Core/EditionData.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/ObjectShapeEditionData.h"
#include "support/ByteBuilder.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;

ByteBuilder Entry(std::string_view name, uint8_t type)
{
    return ByteBuilder().Str(name).U8(type);
}

ByteBuilder FileOf(std::initializer_list<ByteBuilder> entries, std::string_view magic = "VhX")
{
    ByteBuilder file = ByteBuilder().Header(1, magic).U32(entries.size());
    for (const ByteBuilder& entry : entries)
        file.Section(entry);
    return file;
}

class EditionFile : public testing::Test {
protected:
    bool Load(const Bytes& bytes)
    {
        WriteBytes(folder / "in.edf", bytes);
        return data.Load(folder / "in.edf");
    }

    Bytes Saved()
    {
        EXPECT_TRUE(data.Save(folder / "out.edf"));
        return ReadBytes(folder / "out.edf");
    }

    TemporaryFolder folder;
    EditionData data;
};

TEST_F(EditionFile, IsWrittenShortestNameFirst)
{
    ASSERT_TRUE(data.AddEntry("aa") && data.AddEntry("z"));
    EXPECT_FALSE(data.AddEntry("z"));
    data.GetEntry("aa")->Set(Array<uint32_t>{1, 2, 3});
    data.GetEntry("z")->Set(String("gone"));
    data.GetEntry("z")->Set<int16_t>(-2);
    EXPECT_TRUE(data.IsModified());
    EXPECT_EQ(Saved(), FileOf({Entry("z", 6).U16(-2), Entry("aa", 19).U32(3, 1, 2, 3)}).Get());
    EXPECT_FALSE(data.IsModified());
}

TEST_F(EditionFile, KeepsEveryTypeAndItsMagic)
{
    const Bytes bytes =
        FileOf({Entry("a", 0), Entry("b", 1).Str("text"), Entry("c", 2).U8(200), Entry("d", 3).U16(60000),
                Entry("e", 4).U32(70000), Entry("f", 5).U8(-1), Entry("g", 6).U16(-2), Entry("h", 7).U32(-3),
                Entry("i", 8).F32(0.5), Entry("j", 16).U32(2).Str("x").Str(""), Entry("k", 17).U32(2).U8(1, 2),
                Entry("l", 18).U32(1).U16(3), Entry("m", 19).U32(0), Entry("n", 20).U32(1).U8(-4),
                Entry("o", 21).U32(1).U16(-5), Entry("p", 22).U32(1, -6), Entry("q", 23).U32(2).F32(1, 2)},
               "VhP");
    ASSERT_TRUE(Load(bytes));
    EXPECT_FALSE(data.IsModified());
    EXPECT_EQ(Saved(), bytes);

    for (size_t size = 0; size < bytes.size(); size += 3) {
        EXPECT_FALSE(Load({bytes.begin(), bytes.begin() + size})) << size;
        EXPECT_TRUE(data.IsEmpty());
    }
}

TEST_F(EditionFile, SkipsExtraFieldsUnknownValuesAndRepeatedNames)
{
    ASSERT_TRUE(
        Load(FileOf({Entry("a", 2).U8(1, 99), Entry("b", 9).U32(5), Entry("a", 4).U32(7), Entry("c", 2).U8(3)})));
    EXPECT_EQ(Saved(), FileOf({Entry("a", 2).U8(1), Entry("b", 0), Entry("c", 2).U8(3)}).Get());
}

TEST_F(EditionFile, ReportsWhatItCannotReadOrWrite)
{
    EXPECT_FALSE(Load(FileOf({}, "Abc")));
    EXPECT_FALSE(Load(FileOf({Entry("a", 19).U32(0xFFFFFFFF)})));

    data.AddEntry("a");
    EXPECT_FALSE(data.Save(folder / "in.edf/below a file"));
    EXPECT_TRUE(data.IsModified());

    LogCapture log;
    EXPECT_FALSE(data.Save("") || data.Load(""));
    EXPECT_THAT(log.Problems(), testing::ElementsAre("Trying to save an edition file with no file name",
                                                     "Trying to load a edition file with an empty name"));
}

TEST(ShapeEditionData, ReadsEachVersionAndWritesTheLatest)
{
    const Bytes latest = ByteBuilder().U8(3, 2, 1, 2, 3, 4).U32(5).U16(6, 7);
    const std::pair<Bytes, Bytes> cases[] = {
        {{1}, ByteBuilder().U8(3, 0).Fill(8)},
        {{2, 1, 8, 9}, ByteBuilder().U8(3, 1, 8, 9).Fill(8)},
        {latest, latest},
    };
    for (const auto& [stored, expected] : cases) {
        File in, out;
        ObjectShapeEditionData shape;
        ASSERT_TRUE(in.OpenBytes(stored) && shape.Load(in));
        ASSERT_TRUE(out.OpenForSave("unused") && shape.Save(out));
        EXPECT_THAT(expected, testing::ElementsAreArray(out.GetBuffer().GetData(), out.GetBuffer().GetSize()));
        out.Discard();
    }
}

} // namespace
} // namespace Corvane::EngineCore
