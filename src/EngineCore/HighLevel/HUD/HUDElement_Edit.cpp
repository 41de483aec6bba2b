#include "EngineCore/HighLevel/HUD/HUDElement.h"

#include "EngineCore/LowLevel/Core/Text/Unicode.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

bool IsContinuationByte(char byte)
{
    return (uint8_t(byte) & 0xC0) == 0x80;
}

} // namespace

// At least one byte, so that a stray byte is stepped over, and never past the end.
uint32_t HUDElement::GetCharLength(uint32_t offset) const
{
    const uint32_t left = m_text.GetCharCount() - offset;
    if (!IsUTF8())
        return std::min(1u, left);
    return std::clamp(Unicode::UTF8CharByteCount(m_text.CStr() + offset), 1u, left);
}

void HUDElement::EditSetText(std::string_view text)
{
    if (m_text == text)
        return;
    uint32_t length = uint32_t(std::min<size_t>(text.size(), m_editMaxLength));
    if (IsUTF8() && length < text.size()) {
        while (length > 0 && IsContinuationByte(text[length]))
            --length;
    }
    m_text = text.substr(0, length);
    m_caret = uint16_t(std::min<uint32_t>(length, 0xFFFF));
}

void HUDElement::EditSetCursorPos(uint16_t position)
{
    m_caret = uint16_t(std::min<uint32_t>(position, m_text.GetCharCount()));
}

void HUDElement::EditMoveCursorLeft()
{
    if (m_text.IsEmpty() || m_caret == 0)
        return;
    if (!IsUTF8()) {
        --m_caret;
        return;
    }
    do
        --m_caret;
    while (m_caret > 0 && Unicode::UTF8CharByteCount(m_text.CStr() + m_caret) == 0);
}

void HUDElement::EditMoveCursorRight()
{
    if (m_text.IsEmpty() || m_caret == 0xFFFF || m_caret >= m_text.GetCharCount())
        return;
    EditSetCursorPos(uint16_t(std::min<uint32_t>(m_caret + GetCharLength(m_caret), 0xFFFF)));
}

void HUDElement::EditDeleteCharAfterCursor()
{
    if (m_text.IsEmpty() || m_caret >= m_text.GetCharCount())
        return;
    const std::string_view text = m_text.View();
    const uint32_t length = GetCharLength(m_caret);
    m_text = String(text.substr(0, m_caret)) + String(text.substr(m_caret + length));
}

void HUDElement::EditDeleteCharBeforeCursor()
{
    if (m_caret == 0 || m_text.IsEmpty())
        return;
    EditMoveCursorLeft();
    EditDeleteCharAfterCursor();
}

void HUDElement::EditInsertChar(uint8_t byte)
{
    EditInsertBytes({&byte, 1});
}

void HUDElement::EditInsertBytes(std::span<const uint8_t> bytes)
{
    const uint32_t count = m_text.GetCharCount();
    if (bytes.empty() || bytes.size() > 255 || count + bytes.size() > m_editMaxLength)
        return;
    const std::string_view text = m_text.View();
    const uint32_t caret = std::min<uint32_t>(m_caret, count);
    const std::string_view inserted(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    m_text = String(text.substr(0, caret)) + String(inserted) + String(text.substr(caret));
    m_caret = uint16_t(caret);
    EditMoveCursorRight();
}

} // namespace Corvane::EngineCore
