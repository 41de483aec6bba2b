#include "EngineCore/LowLevel/Core/Text/String.h"

#include "EngineCore/LowLevel/Core/Text/Ascii.h"
#include "EngineCore/LowLevel/Core/Text/StringManager.h"

#include <algorithm>
#include <limits>

namespace Corvane::EngineCore {

using Chars = std::char_traits<char>;

void String::Assemble(std::initializer_list<std::string_view> pieces)
{
    size_t length = 1;
    for (const std::string_view piece : pieces)
        length += piece.size();
    if (length > std::numeric_limits<uint32_t>::max())
        return;
    char* buffer = StringManager::GetInstance().AllocateStringBlock(uint32_t(length));
    if (!buffer)
        return;

    char* end = buffer;
    for (const std::string_view piece : pieces)
        end += piece.copy(end, piece.size());
    *end = '\0';

    Empty();
    m_buffer = buffer;
    m_length = uint32_t(length);
}

String String::WithBuffer(std::string_view text)
{
    String result;
    result.Assemble({text});
    return result;
}

String& String::operator=(std::string_view text)
{
    if (text.empty())
        Empty();
    else if (text.size() == GetCharCount())
        Chars::move(m_buffer, text.data(), text.size());
    else
        Assemble({text});
    return *this;
}

String& String::operator=(const String& other)
{
    if (other.m_length == 1)
        Assemble({});
    else
        *this = other.View();
    return *this;
}

String& String::operator=(String&& other) noexcept
{
    String(std::move(other)).Swap(*this);
    return *this;
}

void String::Empty()
{
    if (m_buffer)
        StringManager::GetInstance().ReleaseStringBlock(m_buffer);
    m_length = 0;
}

String& String::operator+=(std::string_view text)
{
    InsertData(text, GetCharCount());
    return *this;
}

void String::AddData(uint32_t count, const char* bytes)
{
    if (count != 0 && bytes && *bytes)
        *this += std::string_view(bytes, count);
}

String String::operator+(std::string_view text) const
{
    if (text.empty())
        return *this;
    String result;
    result.Assemble({View(), text});
    return result;
}

void String::InsertData(std::string_view text, uint32_t offset)
{
    offset = std::min(offset, GetCharCount());
    if (!text.empty())
        Assemble({View().substr(0, offset), text, View().substr(offset)});
}

void String::RemoveData(uint32_t offset, uint32_t count)
{
    if (offset >= GetCharCount())
        return;
    count = std::min(count, GetCharCount() - offset);
    m_length -= count;
    Chars::move(m_buffer + offset, m_buffer + offset + count, m_length - offset);
}

void String::Replace(char from, char to)
{
    std::replace(m_buffer, m_buffer + GetCharCount(), from, to);
}

void String::ReplaceEndChars(std::string_view other)
{
    const size_t count = std::min<size_t>(GetCharCount(), other.size());
    if (count >= 2)
        Chars::move(m_buffer + GetCharCount() - count, other.data() + other.size() - count, count);
}

void String::Reverse()
{
    std::reverse(m_buffer, m_buffer + GetCharCount());
}

void String::ToUpper()
{
    std::transform(m_buffer, m_buffer + GetCharCount(), m_buffer, Ascii::ToUpper);
}

void String::ToLower()
{
    std::transform(m_buffer, m_buffer + GetCharCount(), m_buffer, Ascii::ToLower);
}

void String::TrimLeft(std::string_view set)
{
    if (!IsEmpty())
        *this = View().substr(std::min<size_t>(View().find_first_not_of(set), GetCharCount()));
}

void String::TrimRight(std::string_view set)
{
    if (!IsEmpty())
        *this = View().substr(0, View().find_last_not_of(set) + 1);
}

String String::Mid(uint32_t start, uint32_t count) const
{
    return String(View().substr(std::min(start, GetCharCount()), count));
}

String String::GetPathPart(bool withoutSlash, bool emptyWhenNoSlash) const
{
    const uint32_t slash = FindLast("/");
    if (slash == kNotFound)
        return emptyWhenNoSlash ? String() : *this;
    return Left(withoutSlash ? slash : slash + 1);
}

bool String::SplitPath(String& directory, String& file, bool withoutSlash) const
{
    const uint32_t slash = FindLast("/");
    if (slash == kNotFound)
        return false;
    // Either result may be this very string.
    String name(View().substr(slash + 1));
    directory = GetPathPart(withoutSlash, true);
    file = std::move(name);
    return true;
}

} // namespace Corvane::EngineCore
