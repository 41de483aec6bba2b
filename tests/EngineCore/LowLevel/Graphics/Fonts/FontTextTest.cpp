#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"

#include "support/KernelFixture.h"

#include <random>

namespace Corvane::EngineCore {
namespace {

// The codes of a texture font are bytes, so they are shown as strings here.
class FontTextTest : public Testing::KernelFixture {
protected:
    std::span<uint16_t> Convert(std::string_view text, bool utf8 = false)
    {
        codes.assign(GFXFont::GetCodeCapacity(text.size()), 0xDEAD);
        EXPECT_TRUE(font->ConvertString(codes, count, text, caret, utf8));
        return std::span(codes).first(count);
    }

    GFXFont::Wrapping Wrap(std::string_view text, const GFXFont::WrapBox& box)
    {
        Convert(text);
        return font->BreakLines(codes, count, {.fixedCase = true}, box, caret);
    }

    std::string Shown() const { return {codes.begin(), codes.begin() + count}; }

    Ref<GFXFont> font = GFXFont::Create(GFXFontType::Texture);
    std::vector<uint16_t> codes;
    uint32_t count = 0;
    uint16_t caret = GFXFont::kNoCaret;
};

TEST_F(FontTextTest, CharactersMapThroughTheCodePage)
{
    using enum FontEncoding;
    const std::tuple<FontEncoding, const char*, const char*> cases[] = {
        {Windows1252, "€éЖ", "\x80\xE9 "}, {Latin2, "Łő€", "\xA3\xF5 "},
        {Cyrillic, "Жé№", "\xB6\xE9\xF0"}, {Greek, "Ωα", "\xD9\xE1"},
        {Turkish, "Ğş", "\xD0\xFE"},       {Latin9, "€Ž", "\xA4\xB4"},
        {FontEncoding(3), "€a", " a"},     {Arabic, "\uFE8C\uFEFC\u061F", "\xFF\x1F\xBF"},
    };
    for (const auto& [encoding, text, expected] : cases) {
        font->SetEncoding(encoding);
        Convert(text, true);
        EXPECT_EQ(Shown(), expected) << text;
    }

    font = GFXFont::Create(GFXFontType::Numeric);
    Convert("07-+./%a\n\r");
    EXPECT_EQ(Shown(), std::string({0, 7, 10, 11, 12, 13, 14, 15, 16, 17}));
}

TEST_F(FontTextTest, TheCaretBecomesAnIndexAndBadUTF8EndsTheText)
{
    for (const auto& [offset, index] : {std::pair{5, 2}, {99, 3}, {0xFFFF, 0xFFFF}}) {
        caret = uint16_t(offset);
        Convert("é€x", true);
        EXPECT_EQ(caret, index);
    }
    EXPECT_EQ(Convert("ab\x80xy", true).size(), 2u);
    EXPECT_EQ(Convert(std::string_view("a€", 3), true).size(), 1u);
}

TEST_F(FontTextTest, ArabicLettersJoin)
{
    font->SetEncoding(FontEncoding::Arabic);
    const std::pair<const char*, const char*> cases[] = {
        {"\u0628\u0628\u0628 \u0628", "\x82\x83\x81 \xC8"}, // BEH in its four forms
        {"\u0628\u062F\u0628", "\x82\x94\xC8"},             // DAL does not join the next letter
        {" \u0644\u0627", " \x7F"},                         // LAM-ALEF
        {"\u0628\u0644\u0627", "\x82\x1F"},
        {"\u0628\u0644\u0625", "\x82\x7F"},
    };
    for (const auto& [text, expected] : cases) {
        EXPECT_TRUE(font->ShapeArabicText(Convert(text, true)));
        EXPECT_EQ(Shown(), expected);
    }
}

TEST_F(FontTextTest, MirroringKeepsNumbersReadable)
{
    for (const auto& [text, expected] : {std::pair{"ab12c", "c12ba"}, {"78ab", "ba78"}, {"x12", "12x"}, {"", ""}}) {
        EXPECT_TRUE(font->ReverseRightToLeft(Convert(text)));
        EXPECT_EQ(Shown(), expected);
    }
}

TEST_F(FontTextTest, SpacingLiesBetweenGlyphsAndReturnsTakeNoRoom)
{
    EXPECT_FLOAT_EQ(font->GetTextWidth(Convert("ab\rc"), {true, 0.1f}), 3.2f);
    EXPECT_EQ(font->GetTextWidth(Convert("\r"), {true, 0.1f}), 0);
}

TEST_F(FontTextTest, LinesBreakAtSpacesThenMarksThenAnywhere)
{
    const std::tuple<const char*, float, const char*> cases[] = {
        {"abc def", 3.5f, "abc\ndef"}, {"a b cde", 5.5f, "a b\ncde"},          {"abcdefghij", 4.5f, "abcd\nefgh\nij"},
        {"abcd", 4, "abc\nd"},         {"abcde,fghij", 8.5f, "abcde,\nfghij"}, {"a.b!cde", 5.5f, "a.b!\ncde"},
        {"a b,cd", 5.5f, "a\nb,cd"},   {"a\nbcdef", 3.5f, "a\nbcd\nef"},       {"ab\r\rc", 3.5f, "ab\r\rc"},
        {"ab cd", 0.5f, "ab cd"},
    };
    for (const auto& [text, width, expected] : cases) {
        const GFXFont::Wrapping wrapping = Wrap(text, {.width = width});
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(wrapping.breakCount, std::ranges::count(Shown(), '\n')) << text;
    }
}

TEST_F(FontTextTest, ClippingDropsTheLinesBelowTheBox)
{
    const std::tuple<const char*, const char*, bool> cases[] = {
        {"a\nb\nc", "a\nb", true},
        {"abcdefgh", "abc\ndef\n", true},
        {"ab cd ef", "ab\ncd\n", true},
        {"a\nbcd", "a\nbcd", false},
    };
    for (const auto& [text, expected, truncated] : cases) {
        const GFXFont::Wrapping wrapping = Wrap(text, {.width = 1.4f, .textHeight = 0.4f, .clip = true});
        EXPECT_EQ(Shown(), expected);
        EXPECT_EQ(wrapping.breakCount, 1u) << text;
        EXPECT_EQ(wrapping.truncated, truncated) << text;
    }
    EXPECT_TRUE(Wrap("a", {.width = 0.5f, .clip = true}).truncated);
    EXPECT_EQ(count, 0u);
}

TEST_F(FontTextTest, WrappingLosesNoGlyphAndTheCaretStaysWithItsOwn)
{
    const auto glyphsOf = [](std::string text) {
        std::erase_if(text, [](char code) { return code == ' ' || code == '\n'; });
        return text;
    };
    std::mt19937 random(1);
    for (int round = 0; round < 3000; ++round) {
        std::string text(1 + random() % 40, ' ');
        for (char& character : text)
            character = "abcdefg,.! \n"[random() % 12];
        const size_t offset = caret = uint16_t(random() % text.size());
        const uint32_t columns = 1 + random() % 8;

        const uint32_t breakCount = Wrap(text, {.width = float(columns) + 0.5f}).breakCount;
        const std::string wrapped = Shown();
        ASSERT_EQ(glyphsOf(wrapped), glyphsOf(text));
        ASSERT_EQ(glyphsOf(wrapped.substr(0, caret)), glyphsOf(text.substr(0, offset)));
        ASSERT_EQ(breakCount, std::ranges::count(wrapped, '\n')) << text;
        ASSERT_EQ(codes[count], 0);
        std::istringstream lines(wrapped);
        for (std::string line; std::getline(lines, line);)
            ASSERT_LE(line.size(), columns) << text;
    }
}

} // namespace
} // namespace Corvane::EngineCore
