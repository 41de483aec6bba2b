// The `string` package. Positions count bytes, from 0; only the hidden rows, which are Lua's own, count from 1.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/External/LUA/StringLibrary.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/HighLevel/Scripting/Packages/StringFormat.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"
#include "EngineCore/LowLevel/Core/Text/Base64.h"
#include "EngineCore/LowLevel/Core/Text/Digests.h"

#include <charconv>

namespace Corvane::EngineCore {

namespace {

using std::string_view;

// clang-format off
bool IsEmpty(string_view text) { return text.empty(); }
size_t GetLength(string_view text) { return text.size(); }
int32_t GetByte(string_view text, uint32_t index) { return index < text.size() ? int8_t(text[index]) : -1; }
int32_t Compare(string_view a, string_view b) { return (a > b) - (a < b); }

String Crc32Digest(string_view text) { return String::Format("%08x", Crc32::Compute(text)); }
String Sha1Digest(string_view text) { return SHA1HexDigest(text); }
// clang-format on

template <auto Edit>
String Edited(String text)
{
    (text.*Edit)();
    return text;
}

bool Contains(const char* text, const char* pattern)
{
    return !pattern || (text && std::strstr(text, pattern));
}

int32_t FindFirst(string_view text, string_view pattern, uint32_t start)
{
    return int32_t(FindFirstIn(text, pattern, {.start = start}));
}

std::tuple<int32_t, uint32_t> FindFirstMatching(const String& text, string_view pattern, uint32_t start)
{
    uint32_t first, end;
    if (pattern.empty() || start >= text.GetCharCount() || !text.FindPattern(pattern, first, end, start))
        return {-1, 0};
    return {first, end - first};
}

String Replace(String text, string_view pattern, string_view replacement)
{
    text.Replace(pattern, replacement);
    return text;
}

// A negative start counts from the end.
string_view GetSubString(string_view text, int32_t start, int32_t length)
{
    const auto size = int64_t(text.size());
    return text.substr(std::clamp<int64_t>(start < 0 ? size + start : start, 0, size), std::max(length, 0));
}

// Appends nothing when the delimiter does not occur, and no empty last piece.
bool Explode(string_view text, AITable& pieces, string_view delimiter)
{
    if (delimiter.empty() || text.find(delimiter) == text.npos)
        return false;
    for (size_t end; (end = text.find(delimiter)) != text.npos; text.remove_prefix(end + delimiter.size()))
        pieces.Emplace(text.substr(0, end));
    if (!text.empty())
        pieces.Emplace(text);
    return true;
}

// No result at all for a text that is no number.
void ToNumber(ScriptCall& call, string_view text)
{
    if (text.starts_with("0x")) {
        uint32_t number = 0;
        const auto error = std::from_chars(text.begin() + 2, text.end(), number, 16).ec;
        PushResult(call, error == std::errc::result_out_of_range ? UINT32_MAX : number);
    } else if (const std::optional<float> number = String::ToFloat(text)) {
        call.PushNumber(*number);
    }
}

String EncodeBase64(string_view text, bool hexadecimal)
{
    if (!hexadecimal)
        return Base64Encode(uint32_t(text.size()), text.data());

    Array<uint8_t> bytes;
    if (text.size() % 2 != 0 || !std::ranges::all_of(text, Ascii::IsHexDigit) || !bytes.Reserve(text.size() / 2))
        return {};
    for (size_t i = 0; i < text.size(); i += 2)
        bytes.Add(uint8_t(Ascii::HexValue(text[i]) << 4 | Ascii::HexValue(text[i + 1])));
    return Base64Encode(bytes.GetCount(), bytes.GetData());
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&IsEmpty>("isEmpty", "bEmpty", "sString"),
    Row<&GetLength>("getLength", "nLength", "sString"),
    Row<&GetByte, -1>("getByte", "nByte", "sString, nIndex"),
    Row<&FormatScriptValues>("format", "sString", "sFormat, ..."),
    Row<&Replace>("replace", "sString", "sString, sPattern0, sPattern1"),
    Row<&Contains>("contains", "bYes", "sString, sPattern"),
    Row<&FindFirst, -1>("findFirst", "nIndex", "sString, sPattern, nStartIndex"),
    Row<&FindFirstMatching, -1, 0u>("findFirstMatching", "nIndex, nLength", "sString, sPattern, nStartIndex"),
    Row<&Explode>("explode", "bOK", "sString, tResult, sDelimiter"),
    Row<&Edited<&String::ToLower>>("lower", "sString", "sString"),
    Row<&Edited<&String::ToUpper>>("upper", "sString", "sString"),
    Row<&ToNumber>("toNumber", "nNumber", "sString"),
    Row<&GetSubString>("getSubString", "sString", "sString, nStart, nLength"),
    Row<&Crc32Digest>("crc32", "sString", "sString"),
    Row<&MD5HexDigest>("md5", "sString", "sString"),
    Row<&Sha1Digest>("sha1", "sString", "sString"),
    Row<&HMACSHA1HexDigest>("hmacsha1", "sString", "sString, sKey"),
    Row<&Edited<&String::Reverse>>("reverse", "sString", "sString"),
    Row<&Compare>("compare", "nResult", "sString, sOtherString"),
    Row<&Edited<&String::EncodeHTML>>("encodeHTML", "sString", "sString"),
    Row<&Edited<&String::DecodeHTML>>("decodeHTML", "sString", "sString"),
    Row<&Edited<&String::EncodeURL>>("encodeURL", "sString", "sString"),
    Row<&Edited<&String::DecodeURL>>("decodeURL", "sString", "sString"),
    Row<&EncodeBase64>("encodeBase64", "sString", "sString, bHexadecimal"),
    Hidden({"len", LuaString::Len}),
    Hidden({"sub", LuaString::Sub}),
    Hidden({"char", LuaString::Char}),
    Hidden({"rep", LuaString::Rep}),
    Hidden({"byte", LuaString::Byte}),
    Hidden({"dump", LuaString::Dump}),
    Hidden({"find", LuaString::Find}),
    Hidden({"gfind", LuaString::GFind}),
    Hidden({"gsub", LuaString::GSub}),
};

} // namespace

constexpr ScriptAPIPackage kStringPackage("string", kFunctions);

} // namespace Corvane::EngineCore
