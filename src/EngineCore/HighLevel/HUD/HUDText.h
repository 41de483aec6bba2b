// A text that the HUD keeps for the scripts: a component's text, a list cell's, the model that an input binding names.
// Its bytes count against the scripts' memory bound (ScriptMemory) for as long as it holds them, whoever set it. Main
// thread only, as the HUD is.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <string_view>
#include <utility>

namespace Corvane::EngineCore {

class HUDText {
public:
    HUDText() = default;
    explicit HUDText(std::string_view text) : m_text(text) { Count(); }
    HUDText(const HUDText& other) : m_text(other.m_text) { Count(); }
    HUDText(HUDText&& other) noexcept : m_text(std::move(other.m_text)) { m_bytes.Swap(other.m_bytes); }
    HUDText& operator=(const HUDText& other) { return *this = other.View(); }
    HUDText& operator=(HUDText&& other) noexcept
    {
        std::swap(m_text, other.m_text);
        m_bytes.Swap(other.m_bytes);
        return *this;
    }
    HUDText& operator=(std::string_view text)
    {
        m_text = text;
        Count();
        return *this;
    }
    HUDText& operator=(String&& text)
    {
        m_text = std::move(text);
        Count();
        return *this;
    }

    const String& Get() const { return m_text; }
    operator const String&() const { return m_text; }
    uint32_t GetLength() const { return m_text.GetLength(); }
    uint32_t GetCharCount() const { return m_text.GetCharCount(); }
    bool IsEmpty() const { return m_text.IsEmpty(); }
    const char* CStr() const { return m_text.CStr(); }
    std::string_view View() const { return m_text.View(); }
    bool operator==(std::string_view text) const { return m_text == text; }

    // What storing the text in place of this one adds, with its terminator.
    size_t GetGrowthFor(std::string_view text) const
    {
        return ScriptMemory::GetGrowth(m_text.GetLength(), text.empty() ? 0 : text.size() + 1);
    }

private:
    void Count() { m_bytes.Set(m_text.GetLength()); }

    String m_text;
    ScriptMemory::Share m_bytes;
};

} // namespace Corvane::EngineCore
