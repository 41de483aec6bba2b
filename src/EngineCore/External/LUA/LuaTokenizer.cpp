#include "EngineCore/External/LUA/LuaTokenizer.h"

#include <string>

namespace Corvane::EngineCore {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsNameCharacter(char c)
{
    return IsDigit(c) || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

size_t SkipName(std::string_view text, size_t at)
{
    while (at < text.size() && IsNameCharacter(text[at]))
        ++at;
    return at;
}

size_t NumberLength(std::string_view text)
{
    size_t at = text.find_first_not_of("0123456789.");
    if (at == text.npos)
        return text.size();
    if ((text[at] == 'e' || text[at] == 'E') && at + 1 < text.size() && (text[at + 1] == '+' || text[at + 1] == '-'))
        at += 2;
    return SkipName(text, at);
}

size_t QuotedLength(std::string_view text)
{
    size_t at = 1;
    while (at < text.size() && text[at] != text.front())
        at += text[at] == '\\' ? 2 : 1;
    return at + 1;
}

// The length of a leading [[...]] or [==[...]==]; 0 when the text does not open one.
size_t LongBracketLength(std::string_view text)
{
    const size_t second = text.find_first_not_of('=', 1);
    if (!text.starts_with('[') || second == text.npos || text[second] != '[')
        return 0;

    std::string closing(second + 1, '=');
    closing.front() = closing.back() = ']';
    const size_t end = text.find(closing, second);
    return end == text.npos ? text.size() : end + closing.size();
}

size_t CommentLength(std::string_view text)
{
    constexpr size_t kDashes = 2;
    const size_t block = LongBracketLength(text.substr(kDashes));
    return block ? kDashes + block : text.find_first_of("\r\n");
}

} // namespace

std::optional<LuaToken> LuaTokenizer::Next()
{
    using enum LuaToken::Kind;
    constexpr std::string_view kSpaces = " \t\r\n";

    if (m_rest.empty())
        return std::nullopt;

    const char first = m_rest.front();
    if (IsDigit(first) || (first == '.' && m_rest.size() > 1 && IsDigit(m_rest[1])))
        return Take(Number, NumberLength(m_rest));
    if (IsNameCharacter(first))
        return Take(Name, SkipName(m_rest, 0));
    if (kSpaces.find(first) != kSpaces.npos)
        return Take(Space, m_rest.find_first_not_of(kSpaces));
    if (first == '"' || first == '\'')
        return Take(String, QuotedLength(m_rest));
    if (m_rest.starts_with("--"))
        return Take(Comment, CommentLength(m_rest));
    if (const size_t length = LongBracketLength(m_rest))
        return Take(String, length);

    // The dots of an operator stay together, or a..5 would seem to hold the number .5
    return Take(Symbol, m_rest.starts_with("...") ? 3 : m_rest.starts_with("..") ? 2 : 1);
}

LuaToken LuaTokenizer::Take(LuaToken::Kind kind, size_t length)
{
    const std::string_view text = m_rest.substr(0, length);
    m_rest.remove_prefix(text.size());
    return {kind, text};
}

} // namespace Corvane::EngineCore
