#include "EngineCore/LowLevel/Core/Files/Buffer.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "support/FileServices.h"

#include <csignal>
#include <sys/resource.h>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;

Buffer BufferOf(std::string_view text)
{
    Buffer buffer;
    buffer.AddData(text);
    return buffer;
}

TEST(Buffer, EditsKeepTheOtherBytesAndGrowExactly)
{
    Buffer buffer = BufferOf("abef");
    EXPECT_TRUE(buffer.InsertData(2, "cd", 2));
    EXPECT_TRUE(buffer.WriteDataAt(3, "FGH", 5));
    EXPECT_EQ(buffer.GetText(), "abcdeFGH");
    EXPECT_EQ(buffer.GetCapacity(), 8u);

    EXPECT_TRUE(buffer.RemoveData(1, 3));
    EXPECT_TRUE(buffer.SetCapacity(4));
    EXPECT_EQ(buffer.GetText(), "adeF");

    EXPECT_TRUE(buffer.AddData(buffer.GetText()));
    EXPECT_TRUE(buffer.InsertData(2, buffer.GetData() + 2, 0));
    EXPECT_EQ(buffer.GetText(), "eFadeFadeF");

    EXPECT_TRUE(buffer.RemoveLeft(99));
    EXPECT_TRUE(buffer.IsEmpty());
    EXPECT_EQ(buffer.GetCapacity(), 10u);
}

TEST(Buffer, RefusesRangesThatDoNotFit)
{
    Buffer buffer = BufferOf("abc");
    EXPECT_FALSE(buffer.InsertData(1, "x", 4));
    EXPECT_FALSE(buffer.InsertData(1, nullptr, 0));
    EXPECT_FALSE(buffer.RemoveData(2, 4));
    EXPECT_FALSE(buffer.RemoveData(2, 1));
    EXPECT_FALSE(buffer.AddData(0xFFFFFFFF, nullptr));
    EXPECT_FALSE(buffer.WriteDataAt(2, "xy", 0xFFFFFFFF));
    EXPECT_EQ(buffer.GetText(), "abc");
}

TEST(Buffer, FindsOnlyWithinTheUsedBytes)
{
    Buffer buffer = BufferOf("abcabc");
    EXPECT_EQ(buffer.FindData(2, "bc", 2), 4u);
    buffer.SetDataSize(5);
    EXPECT_EQ(buffer.FindData(2, "bc", 2), Buffer::kNotFound);
    EXPECT_EQ(buffer.FindData(0, "", 5), Buffer::kNotFound);
}

TEST(Buffer, XORGoesRoundTheKeyFromItsPhase)
{
    const uint8_t key[] = {1, 2, 3, 4};
    Buffer buffer(Bytes(12, 0));
    buffer.XOR(4, key, 1, 99, 2);
    EXPECT_EQ(BytesOf(buffer), (Bytes{0, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 1}));

    buffer = Buffer(Bytes(10, 0));
    buffer.XOR(3, key, 0, 9, 4);
    EXPECT_EQ(BytesOf(buffer), (Bytes{2, 3, 1, 2, 3, 1, 2, 3, 1, 0}));
}

TEST(Buffer, LoadsARangeOfARegularFile)
{
    const TemporaryFolder folder;
    const std::string path = folder / "file";
    const Bytes content = Noise(1'200'000);
    WriteBytes(path, content);

    Buffer buffer;
    EXPECT_TRUE(buffer.LoadFromFile(path.c_str()));
    EXPECT_EQ(BytesOf(buffer), content);
    EXPECT_TRUE(buffer.LoadFromFile(path.c_str(), 1'199'997, 0xFFFFFFFF));
    EXPECT_EQ(BytesOf(buffer), Bytes(content.end() - 3, content.end()));

    EXPECT_FALSE(buffer.LoadFromFile(path.c_str(), 1'200'000));
    EXPECT_FALSE(buffer.LoadFromFile(path.c_str(), 1'200'001));
    EXPECT_FALSE(buffer.LoadFromFile(folder.Path().c_str(), 0, 4));
}

TEST(Buffer, ASaveThatFailsHalfWayLeavesTheOldFileWhole)
{
    const TemporaryFolder folder;
    const std::string path = folder / "file";
    ASSERT_TRUE(BufferOf("old").SaveToFile(path.c_str()));

    rlimit normal;
    getrlimit(RLIMIT_FSIZE, &normal);
    const rlimit tight = {100, normal.rlim_max};
    const auto handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &tight);
    const bool saved = Buffer(Noise(200)).SaveToFile(path.c_str());
    setrlimit(RLIMIT_FSIZE, &normal);
    std::signal(SIGXFSZ, handler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadText(path), "old");
    EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(folder.Path())), 1);
}

TEST(Crc32, IsTheStandardChecksum)
{
    EXPECT_EQ(Crc32::Compute("123456789"), 0xCBF43926);
    EXPECT_EQ(Crc32::Compute(9, "123456789"), 0xCBF43926);
    EXPECT_EQ(Crc32::Compute(static_cast<const char*>(nullptr)), 0u);

    // Names go through the engine's table, and byte runs through zlib.
    const Buffer noise(Noise(10'000));
    EXPECT_EQ(Crc32::Compute(noise.GetText()), Crc32::Compute(noise.GetBytes()));
}

} // namespace
} // namespace Corvane::EngineCore
