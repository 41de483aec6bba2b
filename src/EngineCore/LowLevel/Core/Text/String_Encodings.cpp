#include "EngineCore/LowLevel/Core/Text/String.h"

#include "EngineCore/LowLevel/Core/Text/Ascii.h"
#include "EngineCore/LowLevel/Core/Text/Unicode.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace Corvane::EngineCore {

namespace {

struct HTMLEntity {
    std::string_view name;
    uint8_t byte; // in Windows-1252
};

// The two bytes below that are not also their character's code point.
constexpr uint8_t kEuroSign = 0x80;
constexpr uint8_t kEnDash = 0x96;

// clang-format off
constexpr HTMLEntity kHTMLEntities[] = {
    {"nbsp", ' '},    {"quot", '"'},    {"amp", '&'},     {"lt", '<'},      {"gt", '>'},
    {"euro", kEuroSign}, {"mdash", kEnDash},
    {"iexcl", 0xA1},  {"cent", 0xA2},   {"pound", 0xA3},  {"yen", 0xA5},    {"sect", 0xA7},   {"copy", 0xA9},
    {"laquo", 0xAB},  {"reg", 0xAE},    {"plusmn", 0xB1}, {"micro", 0xB5},  {"para", 0xB6},   {"middot", 0xB7},
    {"raquo", 0xBB},  {"iquest", 0xBF}, {"divide", 0xF7},
    {"Agrave", 0xC0}, {"Aacute", 0xC1}, {"Acirc", 0xC2},  {"Atilde", 0xC3}, {"Auml", 0xC4},   {"Aring", 0xC5},
    {"agrave", 0xE0}, {"aacute", 0xE1}, {"acirc", 0xE2},  {"atilde", 0xE3}, {"auml", 0xE4},   {"aring", 0xE5},
    {"AElig", 0xC6},  {"Ccedil", 0xC7}, {"Egrave", 0xC8}, {"Eacute", 0xC9}, {"Ecirc", 0xCA},  {"Euml", 0xCB},
    {"aelig", 0xE6},  {"ccedil", 0xE7}, {"egrave", 0xE8}, {"eacute", 0xE9}, {"ecirc", 0xEA},  {"euml", 0xEB},
    {"Igrave", 0xCC}, {"Iacute", 0xCD}, {"Icirc", 0xCE},  {"Iuml", 0xCF},   {"Ntilde", 0xD1},
    {"igrave", 0xEC}, {"iacute", 0xED}, {"icirc", 0xEE},  {"iuml", 0xEF},   {"ntilde", 0xF1},
    {"Ograve", 0xD2}, {"Oacute", 0xD3}, {"Ocirc", 0xD4},  {"Otilde", 0xD5}, {"Ouml", 0xD6},   {"Oslash", 0xD8},
    {"ograve", 0xF2}, {"oacute", 0xF3}, {"ocirc", 0xF4},  {"otilde", 0xF5}, {"ouml", 0xF6},   {"oslash", 0xF8},
    {"Ugrave", 0xD9}, {"Uacute", 0xDA}, {"Ucirc", 0xDB},  {"Uuml", 0xDC},   {"szlig", 0xDF},
    {"ugrave", 0xF9}, {"uacute", 0xFA}, {"ucirc", 0xFB},  {"uuml", 0xFC},   {"yuml", 0xFF},
};
// clang-format on

// The code point for which a byte is written as a reference; 0 when it needs none.
uint32_t ReferencedCodePoint(char character, bool followsBlank)
{
    constexpr uint32_t kNoBreakSpace = 0xA0;
    const auto byte = static_cast<uint8_t>(character);
    switch (byte) {
    case ' ': return followsBlank ? kNoBreakSpace : 0;
    case kEuroSign: return U'\u20AC';
    case kEnDash: return U'\u2013';
    default:
        return Ascii::IsAlphanumeric(character) || std::ranges::count(kHTMLEntities, byte, &HTMLEntity::byte) == 0
                   ? 0
                   : byte;
    }
}

// `body` is what stands between the "&" and the ";". False when it means nothing.
bool AppendReferencedText(std::string_view body, std::string& text)
{
    if (!body.starts_with('#')) {
        const auto entity = std::ranges::find(kHTMLEntities, body, &HTMLEntity::name);
        if (entity == std::end(kHTMLEntities))
            return false;
        text += static_cast<char>(entity->byte);
        return true;
    }

    uint32_t codePoint = 0;
    if (std::from_chars(body.data() + 1, body.data() + body.size(), codePoint).ec != std::errc())
        return false;
    char bytes[Unicode::kMaxEncodedSize];
    if (codePoint != 0)
        text.append(bytes, Unicode::EncodeUTF8(codePoint, bytes));
    return true;
}

// One pass over the string. `convert` appends what the beginning of the rest becomes, and says how much that took.
template <class Converter>
String& Rewrite(String& string, Converter convert)
{
    if (string.IsEmpty())
        return string;
    std::string text;
    for (std::string_view rest = string; !rest.empty();)
        rest.remove_prefix(convert(rest, text));
    return string = std::string_view(text);
}

} // namespace

String& String::EncodeHTML()
{
    return Rewrite(*this, [](std::string_view rest, std::string& text) -> size_t {
        if (const uint32_t codePoint = ReferencedCodePoint(rest[0], text.ends_with(' ')))
            text.append("&#").append(std::to_string(codePoint)).append(";");
        else
            text += rest[0];
        return 1;
    });
}

String& String::DecodeHTML()
{
    return Rewrite(*this, [](std::string_view rest, std::string& text) -> size_t {
        constexpr size_t kLongestReference = 8;
        const size_t end = rest[0] == '&' ? rest.substr(0, kLongestReference).find(';') : rest.npos;
        if (end != rest.npos && AppendReferencedText(rest.substr(1, end - 1), text))
            return end + 1;
        text += rest[0];
        return 1;
    });
}

String& String::EncodeURL()
{
    return Rewrite(*this, [](std::string_view rest, std::string& text) -> size_t {
        constexpr std::string_view kDigits = "0123456789ABCDEF";
        const auto byte = static_cast<uint8_t>(rest[0]);
        if (Ascii::IsAlphanumeric(rest[0]))
            text += rest[0];
        else if (byte == ' ')
            text += '+';
        else
            text += {'%', kDigits[byte >> 4], kDigits[byte & 0xF]};
        return 1;
    });
}

String& String::DecodeURL()
{
    return Rewrite(*this, [](std::string_view rest, std::string& text) -> size_t {
        if (rest.size() >= 3 && rest[0] == '%' && Ascii::IsHexDigit(rest[1]) && Ascii::IsHexDigit(rest[2])) {
            if (const unsigned byte = Ascii::HexValue(rest[1]) << 4 | Ascii::HexValue(rest[2]); byte != 0)
                text += static_cast<char>(byte);
            return 3;
        }
        text += rest[0] == '+' ? ' ' : rest[0];
        return 1;
    });
}

} // namespace Corvane::EngineCore
