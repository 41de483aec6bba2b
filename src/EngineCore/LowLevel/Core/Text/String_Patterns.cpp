#include "EngineCore/LowLevel/Core/Text/String.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <algorithm>
#include <array>

namespace Corvane::EngineCore {

namespace {

constexpr char kEscape = '%';

// Whether the byte fits "%" followed by `name`, which is a class letter or else stands for itself.
bool FitsEscape(char name, char c)
{
    bool isMember = false;
    switch (Ascii::ToLower(name)) {
    case 'a': isMember = Ascii::IsAlpha(c); break;
    case 'c': isMember = static_cast<uint8_t>(c) < ' ' || c == '\x7F'; break;
    case 'd': isMember = Ascii::IsDigit(c); break;
    case 'l': isMember = Ascii::IsLower(c); break;
    case 'p': isMember = c >= '!' && c <= '~' && !Ascii::IsAlphanumeric(c); break;
    case 's': isMember = Ascii::IsSpace(c); break;
    case 'u': isMember = Ascii::IsUpper(c); break;
    case 'w': isMember = Ascii::IsAlphanumeric(c); break;
    case 'x': isMember = Ascii::IsHexDigit(c); break;
    case 'z': isMember = c == '\0'; break;
    default: return name == c;
    }
    return isMember != Ascii::IsUpper(name);
}

// `members` is what stands between the brackets.
bool FitsSet(std::string_view members, char c)
{
    const bool complement = members.starts_with('^');
    const auto byte = [](char character) { return static_cast<uint8_t>(character); };
    bool found = false;
    for (members.remove_prefix(complement); !found && !members.empty();) {
        if (members[0] == kEscape && members.size() >= 2) {
            found = FitsEscape(members[1], c);
            members.remove_prefix(2);
        } else if (members.size() >= 3 && members[1] == '-') {
            found = byte(members[0]) <= byte(c) && byte(c) <= byte(members[2]);
            members.remove_prefix(3);
        } else {
            found = members[0] == c;
            members.remove_prefix(1);
        }
    }
    return found != complement;
}

// `item` is the whole of a pattern item that stands for one byte.
bool Fits(std::string_view item, char c)
{
    switch (item[0]) {
    case '.': return true;
    case kEscape: return FitsEscape(item[1], c);
    case '[': return FitsSet(item.substr(1, item.size() - 2), c);
    default: return item[0] == c;
    }
}

// A backtracking matcher. Each Match function takes a position in the subject and the pattern that is left, matches all
// of that pattern, and gives the position behind the match. On failure it leaves the captures as it found them.
class PatternMatcher {
public:
    using Position = std::optional<size_t>;

    explicit PatternMatcher(std::string_view subject) : m_subject(subject), m_limit(subject.size()) {}

    // Every match passes through every item, so a faulty item ends the whole search.
    const char* GetFault() const { return m_fault; }

    Position Match(size_t at, std::string_view pattern)
    {
        if (m_depth == kMaxDepth)
            return Fail("pattern too complex");
        if (m_fault)
            return std::nullopt;
        ++m_depth;
        const Position end = MatchItems(at, pattern);
        --m_depth;
        return end;
    }

private:
    static constexpr size_t kMaxCaptures = 32;
    // Each repetition and capture of a pattern takes stack, and patterns come from scripts.
    static constexpr uint32_t kMaxDepth = 1000;

    struct Capture {
        enum class State : uint8_t { Open, Closed, PositionOnly };

        size_t start = 0;
        size_t length = 0;
        State state = State::Open;
    };

    Position MatchItems(size_t start, std::string_view pattern)
    {
        Position at = start;
        while (at && !pattern.empty()) {
            if (pattern[0] == '(')
                return MatchAfterOpening(*at, pattern.substr(1));
            if (pattern[0] == ')')
                return MatchAfterClosing(*at, pattern.substr(1));
            if (pattern == "$") {
                at = Require(*at == m_subject.size(), *at);
                break;
            }

            if (Skip(pattern, "%b")) {
                at = StepOverBalanced(*at, pattern);
            } else if (Skip(pattern, "%f")) {
                at = pattern.starts_with('(') ? CheckLookBehind(*at, pattern) : CheckFrontier(*at, pattern);
            } else if (pattern.size() >= 2 && pattern[0] == kEscape && pattern[1] >= '1' && pattern[1] <= '9') {
                at = StepOverCapturedText(*at, Take(pattern, 2)[1] - '1');
            } else {
                const std::string_view item = TakeItem(pattern);
                if (item.empty())
                    return std::nullopt;
                if (!pattern.empty() && std::string_view("*+-?").find(pattern[0]) != pattern.npos)
                    return MatchRepetition(*at, item, pattern[0], pattern.substr(1));
                at = Require(FitsAt(*at, item), *at + 1);
            }
        }
        return m_mustReachLimit && at != m_limit ? std::nullopt : at;
    }

    Position MatchRepetition(size_t at, std::string_view item, char quantifier, std::string_view rest)
    {
        if (quantifier == '-') {
            Position end = Match(at, rest);
            while (!end && FitsAt(at, item))
                end = Match(++at, rest);
            return end;
        }

        const size_t fewest = quantifier == '+' ? 1 : 0;
        const size_t most = quantifier == '?' ? 1 : m_limit;
        size_t count = 0;
        while (count < most && FitsAt(at + count, item))
            ++count;
        for (size_t tries = count + 1; tries > fewest; --tries) {
            if (const Position end = Match(at + tries - 1, rest))
                return end;
        }
        return std::nullopt;
    }

    Position MatchAfterOpening(size_t at, std::string_view rest)
    {
        if (m_captureCount == kMaxCaptures)
            return Fail("too many captures");
        m_captures[m_captureCount++] = {at, 0, Skip(rest, ")") ? Capture::State::PositionOnly : Capture::State::Open};
        const Position end = Match(at, rest);
        if (!end)
            --m_captureCount;
        return end;
    }

    Position MatchAfterClosing(size_t at, std::string_view rest)
    {
        for (size_t index = m_captureCount; index-- > 0;) {
            Capture& capture = m_captures[index];
            if (capture.state != Capture::State::Open)
                continue;
            capture = {capture.start, at - capture.start, Capture::State::Closed};
            const Position end = Match(at, rest);
            if (!end)
                capture.state = Capture::State::Open;
            return end;
        }
        return Fail("invalid capture index");
    }

    Position StepOverCapturedText(size_t at, size_t index)
    {
        const Capture& capture = m_captures[index];
        if (index >= m_captureCount || capture.state == Capture::State::Open)
            return Fail("invalid capture index");
        const bool repeats =
            m_subject.substr(at, m_limit - at).starts_with(m_subject.substr(capture.start, capture.length));
        return Require(capture.state == Capture::State::Closed && repeats, at + capture.length);
    }

    Position StepOverBalanced(size_t at, std::string_view& pattern)
    {
        const std::string_view pair = Take(pattern, 2);
        if (pair.size() < 2)
            return Fail("unbalanced pattern");
        if (at == m_limit || m_subject[at] != pair[0])
            return std::nullopt;
        for (size_t open = 1; ++at < m_limit;) {
            if (m_subject[at] != pair[1])
                open += m_subject[at] == pair[0];
            else if (--open == 0)
                return at + 1;
        }
        return std::nullopt;
    }

    // A zero byte is imagined on both sides of the subject.
    Position CheckFrontier(size_t at, std::string_view& pattern)
    {
        if (!pattern.starts_with('['))
            return Fail("missing `[' or `(' after `%f' in pattern");
        const std::string_view set = TakeItem(pattern);
        const char before = at > 0 ? m_subject[at - 1] : '\0';
        const char here = at < m_subject.size() ? m_subject[at] : '\0';
        return Require(!set.empty() && !Fits(set, before) && Fits(set, here), at);
    }

    // The sub-pattern sees the captures so far; its own end with it.
    Position CheckLookBehind(size_t at, std::string_view& pattern)
    {
        const std::string_view group = TakeGroup(pattern);
        if (group.empty())
            return std::nullopt;

        const auto captures = m_captures;
        const size_t captureCount = m_captureCount;
        const size_t limit = std::exchange(m_limit, at);
        const bool mustReachLimit = std::exchange(m_mustReachLimit, true);
        Position end;
        for (size_t start = 0; !end && start <= at; ++start)
            end = Match(start, group.substr(1, group.size() - 2));
        m_captures = captures;
        m_captureCount = captureCount;
        m_limit = limit;
        m_mustReachLimit = mustReachLimit;
        return end;
    }

    // The item for one byte that the pattern begins with; empty when it is malformed.
    std::string_view TakeItem(std::string_view& pattern)
    {
        if (pattern == "%") {
            Fail("malformed pattern (ends with `%')");
            return {};
        }
        if (pattern[0] != '[')
            return Take(pattern, pattern[0] == kEscape ? 2 : 1);

        // A "]" as the first member does not close the set.
        const size_t firstMember = pattern.starts_with("[^") ? 2 : 1;
        for (size_t i = firstMember; i < pattern.size(); i += pattern[i] == kEscape ? 2 : 1) {
            if (pattern[i] == ']' && i > firstMember)
                return Take(pattern, i + 1);
        }
        Fail("malformed pattern (missing `]')");
        return {};
    }

    // The parentheses that the pattern begins with and all between them; empty when they do not close.
    std::string_view TakeGroup(std::string_view& pattern)
    {
        size_t open = 0;
        for (size_t i = 0; i < pattern.size(); i += pattern[i] == kEscape ? 2 : 1) {
            open += pattern[i] == '(';
            if (pattern[i] == ')' && --open == 0)
                return Take(pattern, i + 1);
        }
        Fail("malformed pattern (missing `)')");
        return {};
    }

    static std::string_view Take(std::string_view& pattern, size_t count)
    {
        const std::string_view taken = pattern.substr(0, count);
        pattern.remove_prefix(taken.size());
        return taken;
    }

    static bool Skip(std::string_view& pattern, std::string_view text)
    {
        return pattern.starts_with(text) && !Take(pattern, text.size()).empty();
    }

    static Position Require(bool condition, size_t at) { return condition ? Position(at) : std::nullopt; }

    bool FitsAt(size_t at, std::string_view item) const { return at < m_limit && Fits(item, m_subject[at]); }

    Position Fail(const char* fault)
    {
        m_fault = fault;
        return std::nullopt;
    }

    std::string_view m_subject;
    size_t m_limit; // no match goes beyond it; a look-behind draws it in and has to end on it
    bool m_mustReachLimit = false;
    std::array<Capture, kMaxCaptures> m_captures;
    size_t m_captureCount = 0;
    uint32_t m_depth = 0;
    const char* m_fault = nullptr;
};

} // namespace

bool String::FindPattern(std::string_view pattern, uint32_t& matchStart, uint32_t& matchEnd, uint32_t from,
                         uint32_t to) const
{
    to = std::min(to, GetCharCount());
    if (pattern.empty() || IsEmpty() || from > to)
        return false;

    const bool anchored = pattern.starts_with('^');
    PatternMatcher matcher(View().substr(0, to));
    for (uint32_t start = from; start <= (anchored ? from : to); ++start) {
        if (const auto end = matcher.Match(start, pattern.substr(anchored))) {
            matchStart = start;
            matchEnd = static_cast<uint32_t>(*end);
            return true;
        }
        if (matcher.GetFault()) {
            Log::Warning(LogCategory::None, matcher.GetFault());
            break;
        }
    }
    return false;
}

// Only the last "*" ever needs to take more: whatever an earlier one could swallow, it can too.
bool String::MatchesWildcard(std::string_view pattern, uint32_t start, bool caseSensitive) const
{
    if (pattern.empty() || IsEmpty() || start > GetCharCount())
        return false;
    const auto same = [=](char a, char b) { return caseSensitive ? a == b : Ascii::ToUpper(a) == Ascii::ToUpper(b); };

    std::string_view text = View().substr(start);
    std::optional<std::string_view> patternAfterStar;
    std::string_view textAfterStar;
    while (!text.empty()) {
        if (pattern.starts_with('*')) {
            pattern.remove_prefix(1);
            patternAfterStar = pattern;
            textAfterStar = text;
        } else if (!pattern.empty() && same(pattern[0], text[0])) {
            pattern.remove_prefix(1);
            text.remove_prefix(1);
        } else if (patternAfterStar) {
            textAfterStar.remove_prefix(1);
            text = textAfterStar;
            pattern = *patternAfterStar;
        } else {
            return false;
        }
    }
    return pattern.find_first_not_of('*') == pattern.npos;
}

} // namespace Corvane::EngineCore
