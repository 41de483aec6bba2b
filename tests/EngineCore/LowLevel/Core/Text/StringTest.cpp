#include "EngineCore/LowLevel/Core/Memory/Memory.h"
#include "EngineCore/LowLevel/Core/Text/StaticString.h"

#include <gtest/gtest.h>

#include <thread>

namespace Corvane::EngineCore {
namespace {

TEST(String, EmptyWithABufferDiffersFromEmptyWithout)
{
    String emptied = "abc";
    emptied.RemoveData(0, 99);
    EXPECT_EQ(String(emptied).GetLength(), 1u);
    EXPECT_EQ(String("").GetLength(), 0u);
    EXPECT_TRUE(emptied == "" && emptied == static_cast<const char*>(nullptr));
    EXPECT_FALSE(emptied == String());
}

TEST(String, EditsWithPiecesOfItself)
{
    String text = "abc";
    text += text;
    text.InsertData(text.View().substr(1, 2), 1);
    EXPECT_EQ(text, "abcbcabc");
    text = text.View().substr(3);
    text.AddData(2, "\0x");
    text.TrimLeft("bc");
    EXPECT_EQ(text, "abc");
    text.TrimRight("abc");
    EXPECT_EQ(text.GetLength(), 0u);
}

TEST(String, SplitsPaths)
{
    String path = "a/b/c.tga", file;
    path.ReplaceEndChars("jpg");
    EXPECT_EQ(path.GetPathPart(false, false), "a/b/");
    EXPECT_EQ(path.Mid(4, 99), "c.jpg");
    ASSERT_TRUE(path.SplitPath(path, file, true));
    EXPECT_EQ(path, "a/b");
    EXPECT_EQ(file.GetPathPart(false, false), "c.jpg");
    EXPECT_EQ(file.GetPathPart(false, true), "");
}

TEST(String, SearchesInsideTheRange)
{
    constexpr uint32_t kNone = String::kNotFound;
    const struct {
        const char* text;
        const char* wanted;
        SearchOptions options;
        uint32_t first, last;
    } cases[] = {
        {"xabab", "ab", {}, 1, 3},
        {"xabab", "ab", {.end = 4}, 1, 1},
        {"xabab", "ab", {.start = 2}, 3, 3},
        {"xabab", "ab", {.start = 4, .end = 2}, kNone, kNone},
        {"xabab", "ab", {.start = kNone}, kNone, kNone},
        {"xabab", "", {}, kNone, kNone},
        {"xabab", "AB", {.caseSensitive = false}, 1, 3},
        {"concat cat cats", "cat", {.wholeWord = true}, 7, 7},
        {"cats", "cat", {.end = 3, .wholeWord = true}, 0, 0},
    };
    for (const auto& [text, wanted, options, first, last] : cases) {
        EXPECT_EQ(String(text).FindFirst(wanted, options), first) << wanted << " in " << text;
        EXPECT_EQ(String(text).FindLast(wanted, options), last) << wanted << " in " << text;
    }
    EXPECT_EQ(String("a,b;C").FindFirstOf("c,", {.start = 2, .caseSensitive = false}), 4u);
}

TEST(String, ReplacesEveryMatchOnce)
{
    const auto replaced = [](String text, auto... arguments) {
        text.Replace(arguments...);
        return text;
    };
    EXPECT_EQ(replaced("aaab", "aab", "X"), "aX");
    EXPECT_EQ(replaced("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaced("x _x x_ x", "x", "y", true, "_"), "y _x x_ y");
}

TEST(String, Orders)
{
    EXPECT_EQ(String("zz").CompareFast("aaa"), -1);
    EXPECT_EQ(String("zz").Compare("aaa"), 1);
    EXPECT_EQ(String("a").Compare("B", false), -1);
    EXPECT_EQ(String("abc").Compare("AB", false), 1);
    EXPECT_EQ(String("abc").Compare("ABC", false), 0);
}

TEST(String, ConvertsNumbers)
{
    EXPECT_EQ(String(255, 16), "ff");
    EXPECT_EQ(String(0, 10), "0");
    EXPECT_EQ(String(-0x1p100f), "-1267650600228229401496703205376.000000");
    EXPECT_EQ(String::Format("%3000d", 1).GetCharCount(), 3000u);

    EXPECT_EQ(String::ToUInt("0x1F"), 31u);
    EXPECT_EQ(String::ToUInt("99999999999"), 0xFFFFFFFFu);
    for (const char* text : {"", "0x", "0X1", "-1", "+1", "4 2"})
        EXPECT_FALSE(String::ToUInt(text)) << text;

    EXPECT_EQ(String::ToFloat("-1.5e2"), -150.0f);
    EXPECT_EQ(String::ToFloat("1+3"), 13.0f);
    EXPECT_EQ(String::ToFloat("0.01"), 0.1f * 0.1f);
    EXPECT_EQ(String::ToFloat("0e99"), 0.0f);
    for (const char* text : {"", "1-2", " 1", "1f"})
        EXPECT_FALSE(String::ToFloat(text)) << text;
    EXPECT_TRUE(String("1.2.3").LooksLikeFloat());
}

TEST(StaticString, KeepsItsTextWhenAChangeDoesNotFit)
{
    StaticString text(std::string(1022, 'a'));
    text.AddData(2, "bc");
    text = std::string(1024, 'x');
    text.AddData(1, "b");
    EXPECT_EQ(text.GetLength(), 1024u);
    EXPECT_EQ(text.FindFirst("ab"), 1021u);
}

TEST(StringThreads, BuffersOverflowToTheHeapAndAllComeBack)
{
    const String createsThePool = "0";
    const size_t bytesBefore = Memory::GetUsedMemory();
    const auto churn = [] {
        std::vector<String> numbers;
        for (uint32_t i = 0; i < 9000; ++i)
            numbers.emplace_back(i, 10);
        for (uint32_t i = 0; i < 9000; ++i)
            ASSERT_EQ(numbers[i].ToUInt(), i);
    };
    std::thread other(churn);
    churn();
    other.join();
    EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
}

} // namespace
} // namespace Corvane::EngineCore
