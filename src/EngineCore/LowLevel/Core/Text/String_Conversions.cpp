#include "EngineCore/LowLevel/Core/Text/String.h"

#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string>

namespace Corvane::EngineCore {

namespace {

// Deliberately not strtof: games depend on this loose syntax and on the rounding of these 32-bit steps.
class FloatReader {
public:
    bool Read(char character)
    {
        switch (character) {
        case '+': return true;
        case '-': return ReadMinus();
        case '.':
            m_inFraction = true;
            m_scale = 1.0f;
            return true;
        case 'e':
        case 'E':
            m_inExponent = true;
            m_exponent *= 10.0f;
            return true;
        default: return Ascii::IsDigit(character) && ReadDigit(float(character - '0'));
        }
    }

    float GetValue() const
    {
        const float power = m_inExponent ? std::pow(10.0f, m_negativeExponent ? -m_exponent : m_exponent) : 1.0f;
        const float magnitude = m_sum == 0.0f ? 0.0f : m_sum * power;
        return m_negative ? -magnitude : magnitude;
    }

private:
    bool ReadMinus()
    {
        (m_inExponent ? m_negativeExponent : m_negative) = true;
        return m_inExponent || m_sum == 0.0f;
    }

    bool ReadDigit(float digit)
    {
        if (m_inExponent) {
            m_exponent = m_exponent * 10.0f + digit;
        } else if (m_inFraction) {
            m_scale *= 0.1f;
            m_sum += digit * m_scale;
        } else {
            m_sum = digit + m_sum * 10.0f;
        }
        return true;
    }

    float m_sum = 0.0f;
    float m_scale = 1.0f;
    float m_exponent = 0.0f;
    bool m_inFraction = false;
    bool m_inExponent = false;
    bool m_negative = false;
    bool m_negativeExponent = false;
};

} // namespace

String::String(uint32_t value, uint8_t base)
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    base = std::max<uint8_t>(base, 2);

    char text[std::numeric_limits<uint32_t>::digits];
    char* first = std::end(text);
    do {
        const uint32_t digit = value % base;
        *--first = digit < kDigits.size() ? kDigits[digit] : '0';
        value /= base;
    } while (value != 0);
    *this = std::string_view(first, std::end(text));
}

String::String(float value) : String(Format("%f", value)) {}

String String::Format(const char* format, ...)
{
    std::va_list arguments, argumentsAgain;
    va_start(arguments, format);
    va_copy(argumentsAgain, arguments);

    String result;
    char shortText[256];
    const size_t size = std::max(std::vsnprintf(shortText, sizeof shortText, format, arguments), 0);
    if (size < sizeof shortText) {
        result = std::string_view(shortText, size);
    } else {
        std::string longText(size, '\0');
        std::vsnprintf(longText.data(), size + 1, format, argumentsAgain);
        result = longText;
    }

    va_end(argumentsAgain);
    va_end(arguments);
    return result;
}

std::optional<bool> String::ToBoolean() const
{
    if (*this == "true" || *this == "false")
        return *this == "true";
    return std::nullopt;
}

std::optional<uint32_t> String::ToUInt(std::string_view text)
{
    const bool isHexadecimal = text.starts_with("0x");
    if (isHexadecimal)
        text.remove_prefix(2);

    // A number that is too large leaves the value at the largest there is.
    uint32_t value = std::numeric_limits<uint32_t>::max();
    const char* end = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), end, value, isHexadecimal ? 16 : 10).ptr != end)
        return std::nullopt;
    return value;
}

std::optional<float> String::ToFloat(std::string_view text)
{
    FloatReader reader;
    if (text.empty() || !std::ranges::all_of(text, [&](char character) { return reader.Read(character); }))
        return std::nullopt;
    return reader.GetValue();
}

bool String::LooksLikeFloat() const
{
    return !IsEmpty() && ContainsOnly("0123456789.Ee-+");
}

} // namespace Corvane::EngineCore
