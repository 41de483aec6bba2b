#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Core/Text/Unicode.h"

#include <gtest/gtest.h>

namespace Corvane::EngineCore {
namespace {

void ExpectConversions(String& (String::*convert)(),
                       std::initializer_list<std::pair<const char*, std::string_view>> cases)
{
    for (const auto& [from, to] : cases) {
        String text(from);
        EXPECT_EQ((text.*convert)().View(), to) << from;
    }
}

TEST(Unicode, EncodesAndDecodesEachLength)
{
    const std::pair<uint32_t, std::string_view> cases[] = {
        {0x7F, "\x7F"},     {0x80, "\u0080"},        {0x7FF, "\u07FF"},        {0x800, "\u0800"},
        {0xFFFF, "\uFFFF"}, {0x10000, "\U00010000"}, {0x10FFFF, "\U0010FFFF"},
    };
    for (const auto& [codePoint, utf8] : cases) {
        char bytes[Unicode::kMaxEncodedSize];
        EXPECT_EQ(std::string_view(bytes, Unicode::EncodeUTF8(codePoint, bytes)), utf8);
        uint32_t decoded = 0;
        EXPECT_EQ(Unicode::DecodeUTF8(utf8.data(), decoded), utf8.size());
        EXPECT_EQ(decoded, codePoint);
    }
}

TEST(Unicode, ReadsLongFormsButNoBrokenOnes)
{
    uint32_t decoded = 0;
    EXPECT_EQ(Unicode::DecodeUTF8("\xFD\xBF\xBF\xBF\xBF\xBF", decoded), 6u);
    EXPECT_EQ(decoded, 0x7FFFFFFFu);
    for (const char* broken : {"\x80", "\xC3\x41", "\xE2\x82", "\xFE\x80\x80\x80\x80\x80\x80", "\xFF"}) {
        decoded = 1;
        EXPECT_EQ(Unicode::DecodeUTF8(broken, decoded), 0u);
        EXPECT_EQ(decoded, 0u);
    }
}

TEST(HTML, DecodesEachValidReferenceOnce)
{
    ExpectConversions(&String::DecodeHTML, {
                                               {"a&lt;b&gt;c", "a<b>c"},
                                               {"&eacute;&#233;", "\xE9\xC3\xA9"},
                                               {"&nbsp;&mdash;&euro;", " \x96\x80"},
                                               {"&amp;lt;", "&lt;"},
                                               {"&#0;&lt;", "<"},
                                               {"&&lt;", "&<"},
                                               {"&#x41;&#;", "&#x41;&#;"},
                                               {"&lt b;", "&lt b;"},
                                               {"&#100000;&what;&", "&#100000;&what;&"},
                                           });
}

TEST(HTML, EncodesSpecialBytesAndEverySecondBlank)
{
    ExpectConversions(&String::EncodeHTML, {
                                               {"<a href=\"x&y\">'", "&#60;a href=&#34;x&#38;y&#34;&#62;'"},
                                               {"\xE9\x80\x96\xD7\xA0", "&#233;&#8364;&#8211;\xD7\xA0"},
                                               {"    ", " &#160; &#160;"},
                                           });
}

TEST(URL, EncodesAllButLettersAndDigitsAndDecodesThemBack)
{
    ExpectConversions(&String::EncodeURL, {{"a b/c-9+\xE9", "a+b%2Fc%2D9%2B%E9"}});
    ExpectConversions(
        &String::DecodeURL,
        {{"a+b%2fc%2B%E9", "a b/c+\xE9"}, {"a+", "a "}, {"%2541", "%41"}, {"%00%41", "A"}, {"%zz%4", "%zz%4"}});
}

} // namespace
} // namespace Corvane::EngineCore
