#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"

#include "EngineCore/LowLevel/Core/Math/Math.h"

namespace Corvane::EngineCore {
namespace {

// In box heights, with some room for rounding.
constexpr float kBoxBottom = 1.0001f;

// The text is moved to the end of the array and copied back to its start as line feeds are put in, so that no
// insertion shifts the rest. Indices are those of the text as it came.
class LineBreaker {
public:
    LineBreaker(const GFXFont& font, std::span<uint16_t> codes, uint32_t count, const GFXFont::Spacing& spacing,
                const GFXFont::WrapBox& box, uint16_t& caret)
        : m_font(font),
          m_spacing(spacing),
          m_box(box),
          m_output(codes),
          m_text(codes.last(count)),
          m_caret(caret),
          m_limit(std::abs(box.textHeight) < Math::kEpsilon ? 0 : box.width / box.textHeight),
          m_bottom(box.textHeight)
    {
        std::copy_backward(codes.begin(), codes.begin() + count, codes.end());
    }

    GFXFont::Wrapping Run(uint32_t& count)
    {
        const std::optional<uint32_t> cut = Scan();
        CopyUpTo(cut.value_or(uint32_t(m_text.size())));
        count = m_written;
        m_output[count] = cut ? m_lineFeed : 0;
        return {cut && m_breakCount > 0 ? m_breakCount - 1 : m_breakCount, cut.has_value()};
    }

private:
    // Where the text leaves the box, if it does.
    std::optional<uint32_t> Scan()
    {
        while (m_next < m_text.size()) {
            const uint32_t index = m_next++;
            const uint16_t code = m_text[index];
            if (code == m_carriageReturn)
                continue;

            const float width = m_spacing.fixedCase ? 1 : m_font.GetGlyphWidth(code);
            const bool fits = m_width + width < m_limit;
            ++m_wordLength;
            if (code == m_lineFeed || (code == m_space && !fits))
                EndLineAt(index);
            else if (fits)
                Append(index, width);
            else if (m_breakPlace)
                WrapAtBreakPlace();
            else if (index > 0)
                WrapBefore(index, width);
            else
                return m_box.clip ? std::optional(0u) : std::nullopt; // not even one glyph fits

            if (m_box.clip && m_bottom > kBoxBottom)
                return m_breakPlace.value_or(m_next - m_wordLength);
        }
        return std::nullopt;
    }

    void Append(uint32_t index, float width)
    {
        m_width = m_width + width + m_spacing.letters;
        const uint16_t code = m_text[index];
        if (code == m_space || (IsMark(code) && (!m_breakPlace || IsMark(m_text[*m_breakPlace])))) {
            m_breakPlace = index;
            m_wordLength = 0;
        }
    }

    void EndLineAt(uint32_t index)
    {
        m_text[index] = m_lineFeed;
        CountBreak();
        RestartAfter(index);
        m_breakPlace = index;
    }

    void WrapAtBreakPlace()
    {
        const uint32_t place = *m_breakPlace;
        if (IsMark(m_text[place]))
            InsertLineFeed(place + 1);
        else if (std::exchange(m_text[place], m_lineFeed) != m_lineFeed)
            CountBreak();
        RestartAfter(place);
    }

    // The glyph starts the new line whether it fits there or not.
    void WrapBefore(uint32_t index, float width)
    {
        InsertLineFeed(index);
        m_width = width + m_spacing.letters;
        m_wordLength = 1;
    }

    void RestartAfter(uint32_t index)
    {
        m_next = index + 1;
        m_width = 0;
        m_wordLength = 0;
        m_breakPlace.reset();
    }

    void InsertLineFeed(uint32_t index)
    {
        CopyUpTo(index);
        if (m_caret != GFXFont::kNoCaret && m_caret > m_written)
            ++m_caret;
        m_output[m_written++] = m_lineFeed;
        CountBreak();
    }

    void CountBreak()
    {
        m_bottom += m_box.textHeight * (1 + m_box.lineSpacing);
        ++m_breakCount;
    }

    void CopyUpTo(uint32_t end)
    {
        while (m_copied < end)
            m_output[m_written++] = m_text[m_copied++];
    }

    // In a numeric font the full stop is a decimal point.
    bool IsMark(uint16_t code) const
    {
        return m_font.GetFontType() != GFXFontType::Numeric && std::ranges::count(m_marks, code) != 0;
    }

    const GFXFont& m_font;
    const GFXFont::Spacing& m_spacing;
    const GFXFont::WrapBox& m_box;
    const std::span<uint16_t> m_output;
    const std::span<uint16_t> m_text;
    uint16_t& m_caret;

    const uint16_t m_space = m_font.GetGlyphIndex(' ');
    const uint16_t m_lineFeed = m_font.GetGlyphIndex('\n');
    const uint16_t m_carriageReturn = m_font.GetGlyphIndex('\r');
    const uint16_t m_marks[3] = {m_font.GetGlyphIndex(','), m_font.GetGlyphIndex('.'), m_font.GetGlyphIndex('!')};
    const float m_limit; // of a line's width, in text heights

    float m_bottom; // of the current line, in box heights from the top
    float m_width = 0;
    uint32_t m_next = 0;
    uint32_t m_wordLength = 0;
    std::optional<uint32_t> m_breakPlace; // a space, a line feed or a mark
    uint32_t m_breakCount = 0;
    uint32_t m_copied = 0;
    uint32_t m_written = 0;
};

} // namespace

GFXFont::Wrapping GFXFont::BreakLines(std::span<uint16_t> codes, uint32_t& count, const Spacing& spacing,
                                      const WrapBox& box, uint16_t& caret) const
{
    if (count == 0 || codes.size() < GetCodeCapacity(count))
        return {};
    return LineBreaker(*this, codes, count, spacing, box, caret).Run(count);
}

} // namespace Corvane::EngineCore
