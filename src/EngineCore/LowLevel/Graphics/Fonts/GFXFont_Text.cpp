#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"

#include "EngineCore/LowLevel/Graphics/Fonts/CharacterWalk.h"

namespace Corvane::EngineCore {
namespace {

// Unicode characters.
constexpr uint32_t kLastControl = 30;
constexpr uint32_t kNoBreakSpace = 0xA0;
constexpr uint32_t kAlefWithHamzaAbove = 0x623;
constexpr uint32_t kAlefWithHamzaBelow = 0x625;
constexpr uint32_t kAlef = 0x627;
constexpr uint32_t kLam = 0x644;

// The rest are bytes of the Arabic code page. The last separator is its question mark.
constexpr std::string_view kWordSeparators = ". ;:?!<@(>[)]\"\n\xBF";

// These do not join the letter after them: WAW WITH HAMZA, then DAL, THAL, REH, ZAIN and WAW with their final forms.
constexpr uint8_t kNonJoiningLetters[] = {0xC4, 0xCF, 0x94, 0xD0, 0x95, 0xD1, 0x96, 0xD2, 0x97, 0xE8, 0xF8};

struct LetterForms {
    uint8_t isolated;
    uint8_t initial;
    uint8_t medial;
    uint8_t final;
};

constexpr LetterForms kLetterForms[] = {
    {0xC6, 0xFE, 0xFF, 0xFD}, {0xC7, 0xC7, 0x80, 0x80}, {0xC8, 0x82, 0x83, 0x81}, {0xC9, 0x84, 0x84, 0x84},
    {0xCA, 0x86, 0x87, 0x85}, {0xCB, 0x89, 0x8A, 0x88}, {0xCC, 0x8C, 0x8D, 0x8B}, {0xCD, 0x8F, 0x90, 0x8E},
    {0xCE, 0x92, 0x93, 0x91}, {0xCF, 0xCF, 0x94, 0x94}, {0xD0, 0xD0, 0x95, 0x95}, {0xD1, 0xD1, 0x96, 0x96},
    {0xD2, 0xD2, 0x97, 0x97}, {0xD3, 0x99, 0x9A, 0x98}, {0xD4, 0x9C, 0x9D, 0x9B}, {0xD5, 0x9F, 0xA1, 0x9E},
    {0xD6, 0xA3, 0xA5, 0xA2}, {0xD7, 0xA7, 0xA8, 0xA6}, {0xD8, 0xAA, 0xAB, 0xA9}, {0xD9, 0xAF, 0xB0, 0xAE},
    {0xDA, 0xB2, 0xB3, 0xB1}, {0xE1, 0xB5, 0xB6, 0xB4}, {0xE2, 0xB8, 0xB9, 0xB7}, {0xE3, 0xBC, 0xBD, 0xBA},
    {0xE4, 0xC0, 0xDB, 0xBE}, {0xE5, 0xDD, 0xDE, 0xDC}, {0xE6, 0xF3, 0xF4, 0xDF}, {0xE7, 0xF6, 0xF7, 0xF5},
    {0xE8, 0xE8, 0xF8, 0xF8}, {0xE9, 0xE9, 0xE9, 0xF9}, {0xEA, 0xFB, 0xFC, 0xFA},
};

bool IsAlef(uint32_t character)
{
    return character == kAlef || character == kAlefWithHamzaAbove || character == kAlefWithHamzaBelow;
}

uint8_t GetLamAlef(uint32_t beforeLam, uint32_t alef)
{
    const bool startsWord = beforeLam == ' ' || beforeLam <= kLastControl || beforeLam == kNoBreakSpace;
    return startsWord || alef != kAlef ? kIsolatedLamAlef : kFinalLamAlef;
}

bool JoinsNextLetter(uint8_t code)
{
    return !GFXFont::IsWordSeparator(code) && std::ranges::count(kNonJoiningLetters, code) == 0;
}

bool IsDigit(uint16_t code)
{
    return code >= '0' && code <= '9';
}

} // namespace

bool GFXFont::IsWordSeparator(uint8_t code)
{
    return kWordSeparators.find(char(code)) != std::string_view::npos;
}

bool GFXFont::ConvertString(std::span<uint16_t> codes, uint32_t& count, std::string_view text, uint16_t& caret,
                            bool utf8) const
{
    count = 0;
    if (codes.size() <= text.size())
        return false;
    codes[0] = 0;

    if (m_fontType == GFXFontType::Numeric) {
        for (char byte : text)
            codes[count++] = GetGlyphIndex(uint8_t(byte));
        codes[count] = 0;
        return true;
    }
    if (m_fontType != GFXFontType::Texture && !m_face.IsOpen())
        return false;

    const bool hasLigatures = m_fontType == GFXFontType::Texture && m_encoding == FontEncoding::Arabic;
    const uint16_t space = GetGlyphIndex(' ');
    uint32_t previous = 0;
    uint32_t beforePrevious = 0;
    ForEachCharacter(text, utf8, [&](uint32_t character, size_t offset) {
        if (hasLigatures && previous == kLam && IsAlef(character)) {
            codes[count - 1] = GetLamAlef(beforePrevious, character);
        } else {
            const uint16_t glyph = GetGlyphIndex(character);
            codes[count++] = glyph != 0 ? glyph : space;
        }
        if (caret != kNoCaret && caret == offset)
            caret = uint16_t(count - 1);
        beforePrevious = std::exchange(previous, character);
    });

    if (caret != kNoCaret && caret > count)
        caret = uint16_t(count);
    codes[count] = 0;
    return true;
}

bool GFXFont::ShapeArabicText(std::span<uint16_t> line) const
{
    if (m_fontType != GFXFontType::Texture || m_encoding != FontEncoding::Arabic)
        return UsesOneTexture();

    for (size_t i = 0; i < line.size(); ++i) {
        const auto forms = std::ranges::find(kLetterForms, uint8_t(line[i]), &LetterForms::isolated);
        if (forms == std::end(kLetterForms))
            continue;
        const bool joinsPrevious = i > 0 && JoinsNextLetter(uint8_t(line[i - 1]));
        const bool endsWord = i + 1 == line.size() || IsWordSeparator(uint8_t(line[i + 1]));
        if (joinsPrevious)
            line[i] = endsWord ? forms->final : forms->medial;
        else
            line[i] = endsWord ? forms->isolated : forms->initial;
    }
    return true;
}

bool GFXFont::ReverseRightToLeft(std::span<uint16_t> line) const
{
    if (m_fontType != GFXFontType::Texture)
        return UsesOneTexture();

    std::ranges::reverse(line);
    for (auto end = line.begin(); end != line.end();) {
        const auto number = std::find_if(end, line.end(), IsDigit);
        end = std::find_if_not(number, line.end(), IsDigit);
        std::reverse(number, end);
    }
    return true;
}

float GFXFont::GetTextWidth(std::span<const uint16_t> line, const Spacing& spacing) const
{
    const uint16_t carriageReturn = GetGlyphIndex('\r');
    float width = 0;
    uint32_t count = 0;
    for (uint16_t code : line) {
        if (code != carriageReturn) {
            width += spacing.fixedCase ? 1 : GetGlyphWidth(code);
            ++count;
        }
    }
    return count == 0 ? 0 : float(count - 1) * spacing.letters + width;
}

} // namespace Corvane::EngineCore
