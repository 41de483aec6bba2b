// The engine's text: bytes in no particular encoding, in a zero-terminated buffer of exactly their size.
// A String may be made on any thread, but one String is not synchronised.
//
// Functions that only read a text take std::string_view, to which a String converts. There is no spare capacity, so
// build a long text in a scratch buffer rather than by appending. Without memory, an operation changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>

namespace Corvane::EngineCore {

// Where and how a search looks. A match must lie wholly inside [start, end).
struct SearchOptions {
    uint32_t start = 0;
    uint32_t end = 0xFFFFFFFF;
    bool caseSensitive = true;
    bool wholeWord = false;
};

class String {
public:
    static constexpr uint32_t kNotFound = 0xFFFFFFFF;

    String() = default;
    String(const char* text) : String(ViewOf(text)) {} // null is the empty text
    explicit String(std::string_view text) { *this = text; }
    String(uint32_t value, uint8_t base);
    explicit String(float value); // six decimals
    String(const String& other) { *this = other; }
    String(String&& other) noexcept { Swap(other); }
    ~String() { Empty(); }

    // Unlike the constructors, this gives even the empty text a buffer, and so the length 1.
    static String WithBuffer(std::string_view text);
    [[gnu::format(printf, 1, 2)]] [[nodiscard]] static String Format(const char* format, ...);

    String& operator=(const char* text) { return *this = ViewOf(text); }
    String& operator=(std::string_view text);
    String& operator=(const String& other);
    String& operator=(String&& other) noexcept;

    // The length as files store it: it counts the terminator, and is 0 without a buffer.
    uint32_t GetLength() const { return m_length; }
    uint32_t GetCharCount() const { return m_length ? m_length - 1 : 0; }
    bool IsEmpty() const { return m_length <= 1; }

    const char* CStr() const { return m_buffer ? m_buffer : ""; }
    std::string_view View() const { return {CStr(), GetCharCount()}; }
    operator std::string_view() const { return View(); }
    char operator[](uint32_t index) const { return CStr()[index]; }

    // Editing
    void Empty();
    String& operator+=(char character) { return *this += std::string_view(&character, 1); }
    String& operator+=(std::string_view text);
    void AddText(const char* text) { *this += ViewOf(text); }
    void AddData(uint32_t count, const char* bytes); // ignores data that begins with a zero byte
    String operator+(char character) const { return *this + std::string_view(&character, 1); }
    String operator+(std::string_view text) const;
    void InsertData(std::string_view text, uint32_t offset);
    void RemoveData(uint32_t offset, uint32_t count); // keeps the buffer, even when no character is left
    void Replace(char from, char to);
    // With `wholeWord`, a match next to one of the `wordCharacters` is passed over.
    void Replace(std::string_view find, std::string_view replacement, bool wholeWord = false,
                 std::string_view wordCharacters = {});
    void ReplaceEndChars(std::string_view other);
    void Reverse();
    void ToUpper();
    void ToLower();
    void TrimLeft(std::string_view set);
    void TrimRight(std::string_view set);

    // Pieces. Positions and counts are clamped to the text.
    String Left(uint32_t count) const { return Mid(0, count); }
    String Mid(uint32_t start, uint32_t count) const;
    String GetPathPart(bool withoutSlash, bool emptyWhenNoSlash) const;
    bool SplitPath(String& directory, String& file, bool withoutSlash) const;

    // Comparison. Between two Strings the lengths count, so an empty one with a buffer differs from one without.
    bool operator==(const String& other) const { return m_length == other.m_length && View() == other.View(); }
    bool operator==(std::string_view text) const { return View() == text; }
    bool operator==(const char* text) const { return View() == ViewOf(text); }
    int CompareFast(const String& other) const; // shorter first, then by bytes
    int Compare(std::string_view other, bool caseSensitive = true) const;
    bool BeginsWith(std::string_view prefix) const { return View().starts_with(prefix); }
    bool EndsWith(std::string_view suffix) const { return View().ends_with(suffix); }
    bool Contains(char character) const { return View().find(character) != std::string_view::npos; }
    bool Contains(std::string_view text) const { return View().find(text) != std::string_view::npos; }
    bool ContainsOnly(std::string_view set) const { return View().find_first_not_of(set) == std::string_view::npos; }

    // Search: the index of the match, or kNotFound. The empty text is never found.
    uint32_t FindFirst(std::string_view text, const SearchOptions& options = {}) const;
    uint32_t FindLast(std::string_view text, const SearchOptions& options = {}) const;
    uint32_t FindFirstOf(std::string_view set, const SearchOptions& options = {}) const;

    // Whether the text from `start` on fits the pattern, in which "*" stands for any run. The empty text fits none.
    bool MatchesWildcard(std::string_view pattern, uint32_t start = 0, bool caseSensitive = true) const;
    // The first match of a Lua 5.1 pattern between `from` and `to`; `matchEnd` is the index behind it. In addition,
    // "%f(sub-pattern)" asserts that a match of the sub-pattern ends here. A malformed pattern logs a warning.
    bool FindPattern(std::string_view pattern, uint32_t& matchStart, uint32_t& matchEnd, uint32_t from = 0,
                     uint32_t to = kNotFound) const;

    // Encodings. Named HTML entities stand for Windows-1252 bytes, while numeric references decode to UTF-8.
    // What is not a valid entity or escape stays as it is.
    String& EncodeHTML();
    String& DecodeHTML();
    String& EncodeURL();
    String& DecodeURL();

    // Conversions. The static forms serve texts that are not in a String.
    std::optional<bool> ToBoolean() const;
    std::optional<uint32_t> ToUInt() const { return ToUInt(View()); }
    std::optional<float> ToFloat() const { return ToFloat(View()); }
    static std::optional<uint32_t> ToUInt(std::string_view text); // decimal, or hexadecimal after "0x"
    static std::optional<float> ToFloat(std::string_view text);
    bool LooksLikeFloat() const; // only checks that each character could belong to a number

private:
    static std::string_view ViewOf(const char* text) { return text ? text : ""; }

    // Replaces the buffer by a new one holding the pieces, which may lie in the old one.
    void Assemble(std::initializer_list<std::string_view> pieces);
    void Swap(String& other) noexcept
    {
        std::swap(m_buffer, other.m_buffer);
        std::swap(m_length, other.m_length);
    }

    char* m_buffer = nullptr;
    uint32_t m_length = 0;
};

// String::FindFirst for any text.
uint32_t FindFirstIn(std::string_view haystack, std::string_view text, const SearchOptions& options = {});

} // namespace Corvane::EngineCore
