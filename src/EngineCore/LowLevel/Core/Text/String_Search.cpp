#include "EngineCore/LowLevel/Core/Text/String.h"

#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <algorithm>
#include <string>

namespace Corvane::EngineCore {

namespace {

int Sign(int value)
{
    return (value > 0) - (value < 0);
}

bool IsSame(char a, char b, bool caseSensitive)
{
    return caseSensitive ? a == b : Ascii::ToUpper(a) == Ascii::ToUpper(b);
}

// `haystack` ends where the searched range does, so a word may end there too.
bool MatchesAt(std::string_view haystack, size_t position, std::string_view text, const SearchOptions& options)
{
    const auto isSame = [&](char a, char b) { return IsSame(a, b, options.caseSensitive); };
    if (!std::ranges::equal(haystack.substr(position, text.size()), text, isSame))
        return false;
    if (!options.wholeWord)
        return true;
    const size_t after = position + text.size();
    return (position == 0 || !Ascii::IsAlphanumeric(haystack[position - 1])) &&
           (after == haystack.size() || !Ascii::IsAlphanumeric(haystack[after]));
}

} // namespace

uint32_t FindFirstIn(std::string_view haystack, std::string_view text, const SearchOptions& options)
{
    haystack = haystack.substr(0, options.end);
    if (text.empty())
        return String::kNotFound;
    for (uint32_t position = options.start; position + text.size() <= haystack.size(); ++position) {
        if (MatchesAt(haystack, position, text, options))
            return position;
    }
    return String::kNotFound;
}

uint32_t String::FindFirst(std::string_view text, const SearchOptions& options) const
{
    return FindFirstIn(View(), text, options);
}

uint32_t String::FindLast(std::string_view text, const SearchOptions& options) const
{
    const std::string_view haystack = View().substr(0, options.end);
    if (text.empty() || text.size() > haystack.size())
        return kNotFound;
    for (auto position = int64_t(haystack.size() - text.size()); position >= options.start; --position) {
        if (MatchesAt(haystack, position, text, options))
            return uint32_t(position);
    }
    return kNotFound;
}

uint32_t String::FindFirstOf(std::string_view set, const SearchOptions& options) const
{
    const std::string_view haystack = View().substr(0, options.end);
    for (uint32_t position = options.start; position < haystack.size(); ++position) {
        if (std::ranges::any_of(set, [&](char c) { return IsSame(c, haystack[position], options.caseSensitive); }))
            return position;
    }
    return kNotFound;
}

void String::Replace(std::string_view find, std::string_view replacement, bool wholeWord,
                     std::string_view wordCharacters)
{
    if (find.empty())
        return;
    const std::string_view text = View();
    const auto isInWord = [&](size_t position) {
        return position < text.size() && wordCharacters.find(text[position]) != std::string_view::npos;
    };

    std::string result;
    size_t copied = 0;
    for (size_t match = text.find(find); match != std::string_view::npos;) {
        const size_t after = match + find.size();
        if (wholeWord && ((match > 0 && isInWord(match - 1)) || isInWord(after))) {
            match = text.find(find, match + 1);
            continue;
        }
        result.append(text, copied, match - copied).append(replacement);
        copied = after;
        match = text.find(find, after);
    }
    *this = result.append(text, copied);
}

int String::CompareFast(const String& other) const
{
    if (m_length != other.m_length)
        return m_length < other.m_length ? -1 : 1;
    return Compare(other);
}

int String::Compare(std::string_view other, bool caseSensitive) const
{
    const std::string_view text = View();
    if (caseSensitive)
        return Sign(text.compare(other));

    const auto [mine, theirs] = std::ranges::mismatch(text, other, {}, Ascii::ToUpper, Ascii::ToUpper);
    if (mine == text.end() || theirs == other.end())
        return (mine != text.end()) - (theirs != other.end());
    return Sign(uint8_t(Ascii::ToUpper(*mine)) - uint8_t(Ascii::ToUpper(*theirs)));
}

} // namespace Corvane::EngineCore
