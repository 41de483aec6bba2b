// A text of at most 1,023 characters that needs no allocation. A change that would not fit is not made.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

#include <cstring>

namespace Corvane::EngineCore {

class StaticString {
public:
    static constexpr uint32_t kCapacity = 1024;

    StaticString() { m_data[0] = '\0'; }
    explicit StaticString(std::string_view text) : StaticString() { *this = text; }

    StaticString& operator=(std::string_view text)
    {
        WriteAt(0, text);
        return *this;
    }

    // Ignores data that begins with a zero byte.
    void AddData(uint32_t count, const char* bytes)
    {
        if (count != 0 && bytes && *bytes)
            WriteAt(m_charCount, {bytes, count});
    }

    uint32_t GetLength() const { return m_charCount + 1; }
    const char* CStr() const { return m_data; }
    std::string_view View() const { return {m_data, m_charCount}; }
    operator std::string_view() const { return View(); }

    bool Contains(std::string_view text) const { return View().find(text) != std::string_view::npos; }
    uint32_t FindFirst(std::string_view text, const SearchOptions& options = {}) const
    {
        return FindFirstIn(View(), text, options);
    }

private:
    void WriteAt(uint32_t offset, std::string_view text)
    {
        if (offset + text.size() >= kCapacity)
            return;
        std::char_traits<char>::move(m_data + offset, text.data(), text.size());
        m_charCount = uint32_t(offset + text.size());
        m_data[m_charCount] = '\0';
    }

    uint32_t m_charCount = 0;
    char m_data[kCapacity];
};

} // namespace Corvane::EngineCore
