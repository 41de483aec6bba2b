// Character classes and case of the "C" locale, whatever locale the process is in. Bytes above 127 belong to no class.
#pragma once

namespace Corvane::EngineCore::Ascii {

constexpr bool IsLower(char c)
{
    return c >= 'a' && c <= 'z';
}
constexpr bool IsUpper(char c)
{
    return c >= 'A' && c <= 'Z';
}
constexpr bool IsAlpha(char c)
{
    return IsLower(c) || IsUpper(c);
}
constexpr bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool IsAlphanumeric(char c)
{
    return IsAlpha(c) || IsDigit(c);
}
constexpr bool IsSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char ToLower(char c)
{
    return IsUpper(c) ? char(c - 'A' + 'a') : c;
}
constexpr char ToUpper(char c)
{
    return IsLower(c) ? char(c - 'a' + 'A') : c;
}

constexpr bool IsHexDigit(char c)
{
    return IsDigit(c) || (ToLower(c) >= 'a' && ToLower(c) <= 'f');
}
constexpr unsigned HexValue(char digit)
{
    return IsDigit(digit) ? digit - '0' : ToLower(digit) - 'a' + 10;
}

} // namespace Corvane::EngineCore::Ascii
