// The few things that the client reads from a response header, which it keeps as one text.
#include "ClientCore/Messaging/MessageParser_HTTP.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <algorithm>

namespace Corvane::ClientCore::MessageParser_HTTP {

namespace {

constexpr uint32_t kAcceptedStatuses[] = {200, 204, 206, 301, 302, 307};
constexpr uint32_t kRedirectStatuses[] = {301, 302, 307};

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() &&
           std::ranges::equal(a, b, [](char x, char y) { return Ascii::ToUpper(x) == Ascii::ToUpper(y); });
}

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view kTrimmed = " \t\";";
    const size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(kTrimmed) - first + 1);
}

// Calls `visit` with the value of each field of that name, after the status line, until it answers false.
template <class Visit>
void ForEachField(std::string_view header, std::string_view name, Visit visit)
{
    size_t start = header.find('\n');
    while (start != std::string_view::npos && start + 1 < header.size()) {
        ++start;
        const size_t end = header.find('\n', start);
        std::string_view line = header.substr(start, end == std::string_view::npos ? end : end - start);
        start = end;
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const size_t colon = line.find(':');
        if (colon == std::string_view::npos || !EqualsIgnoringCase(Trim(line.substr(0, colon)), name))
            continue;
        std::string_view value = line.substr(colon + 1);
        value = value.substr(0, value.find(';'));
        if (!visit(Trim(value)))
            return;
    }
}

} // namespace

bool SplitHeader(Buffer& received, String& header, Buffer& body, uint32_t searched)
{
    const std::string_view text = received.GetText();
    // The first empty line ends it, whether its line ends have carriage returns or not. A line end that the last search
    // saw may begin it.
    size_t end = std::string_view::npos;
    const size_t from = std::min<size_t>(searched > 3 ? searched - 3 : 0, text.size());
    for (size_t newline = text.find('\n', from); newline != std::string_view::npos;
         newline = text.find('\n', newline + 1)) {
        if (newline + 1 < text.size() && text[newline + 1] == '\n') {
            end = newline + 2;
            break;
        }
        if (newline + 2 < text.size() && text[newline + 1] == '\r' && text[newline + 2] == '\n') {
            end = newline + 3;
            break;
        }
    }
    if (end == std::string_view::npos)
        return false;
    if (header.GetCharCount() != end)
        header = String(text.substr(0, end));
    body.Empty();
    if (!body.AddData(text.substr(end)))
        return false;
    received.Empty();
    return true;
}

std::optional<uint32_t> ParseStatusCode(std::string_view header)
{
    if (!header.starts_with("HTTP/"))
        return std::nullopt;
    const size_t blank = header.find(' ');
    if (blank == std::string_view::npos || header.size() < blank + 4)
        return std::nullopt;
    const std::string_view digits = header.substr(blank + 1, 3);
    if (!std::ranges::all_of(digits, Ascii::IsDigit))
        return std::nullopt;
    return uint32_t((digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0'));
}

bool IsStatusAccepted(std::string_view header)
{
    const std::optional<uint32_t> code = ParseStatusCode(header);
    return code && std::ranges::count(kAcceptedStatuses, *code) != 0;
}

bool IsRedirect(std::string_view header)
{
    const std::optional<uint32_t> code = ParseStatusCode(header);
    return code && std::ranges::count(kRedirectStatuses, *code) != 0;
}

std::optional<String> GetFieldValue(std::string_view header, std::string_view name)
{
    std::optional<String> found;
    ForEachField(header, name, [&](std::string_view value) {
        found = String(value);
        return false;
    });
    return found;
}

bool ParseCookies(std::string_view header, String& cookies)
{
    ForEachField(header, "Set-Cookie", [&](std::string_view value) {
        if (!value.empty())
            cookies += String(value) + "; ";
        return true;
    });
    return !cookies.IsEmpty();
}

std::optional<uint64_t> ParseContentLength(std::string_view header)
{
    const std::optional<String> value = GetFieldValue(header, "Content-Length");
    if (!value || value->IsEmpty() || !std::ranges::all_of(value->View(), Ascii::IsDigit))
        return std::nullopt;
    // A length that no counter holds still says that something is announced: it stands at the largest one.
    uint64_t length = 0;
    for (const char digit : value->View()) {
        if (length > (UINT64_MAX - 9) / 10)
            return UINT64_MAX;
        length = length * 10 + uint64_t(digit - '0');
    }
    return length;
}

} // namespace Corvane::ClientCore::MessageParser_HTTP
