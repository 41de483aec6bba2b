#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/TextLayout.h"

#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXOverlay.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Corvane::EngineCore {

namespace {

constexpr float kOverlayTop = 1;
constexpr float kOverlayHeight = 2;
// Of a pixel, more than a rasterizer's rounding of positions; of a texel, less than a filter's step between weights.
constexpr float kMargin = 1.0f / 256;
// Up to this, glyphs fade their edges into the borders of their cells.
constexpr float kMostPixelsPerTexel = 2;

// Along one axis of a glyph, in cells from its cell's corner: its quad, and its texture coordinates in fractions of
// the square that holds the cell on the texture.
struct AxisPlace {
    float quadLow;
    float quadHigh;
    float textureLow;
    float textureHigh;
};

// A page without borders, or a glyph drawn much larger than its cell. Linear filtering at a cell's edge would blend in
// the texels of the next cell, which show as faint marks beside the glyph: the texture coordinates stay half a texel
// inside. The quad gives up as much, so that the glyph keeps its scale, but no more than half a pixel less the margin.
// Where a texel covers about a pixel, the texture coordinates then give up the margin as well. Edge strokes that fall
// between pixels fade.
AxisPlace PlaceWithoutBorder(float low, float high, float halfTexel, float pixelsPerCell)
{
    const float quad = pixelsPerCell > 0 ? std::min(halfTexel, (0.5f - kMargin) / pixelsPerCell) : halfTexel;
    const float texture = quad >= halfTexel * (1 - 4 * kMargin) ? quad : halfTexel;
    const auto inside = [](float value, float inset) { return Math::Clamp(value, inset, 1 - inset); };
    return {inside(low, quad), inside(high, quad), inside(low, texture), inside(high, texture)};
}

// A page whose cells lie within clear borders. On a side that grows, the quad reaches past the glyph into what is
// clear beyond it, by as far as the filter reads from `texel` (the texels of the smallest level read, in texels of the
// largest), so that an edge stroke fades across every pixel that it covers. The texture coordinates stay half such a
// texel inside the square, so that the filter never reaches the next one.
AxisPlace PlaceWithBorder(float low, float high, bool growLow, bool growHigh, const CellFrame& frame, float texel)
{
    const float cell = float(frame.cell);
    const float border = float(frame.border);
    const float stride = float(frame.stride);
    const float reach = std::max(0.0f, std::min(border - texel / 2, texel));
    const float textureLow = std::max(texel / 2, border + low * cell - (growLow ? reach : 0));
    const float textureHigh = std::min(stride - texel / 2, border + high * cell + (growHigh ? reach : 0));
    return {(textureLow - border) / cell, (textureHigh - border) / cell, textureLow / stride, textureHigh / stride};
}

} // namespace

class TextLayout::Builder {
public:
    Builder(TextLayout& layout, const OverlayText& text, GFXFont& font, float aspect, uint32_t codeLimit,
            const Vector2& pixels, bool mipmapped)
        : m_layout(layout),
          m_text(text),
          m_font(font),
          m_size(text.max - text.min),
          m_aspect(aspect),
          m_pixels(pixels),
          m_mipmapped(mipmapped),
          m_lineHeight(text.height * m_size.y),
          m_newline(font.GetGlyphIndex('\n')),
          m_return(font.GetGlyphIndex('\r')),
          m_codesLeft(codeLimit),
          m_cursor(text.cursor)
    {}

    void Build()
    {
        if (m_text.text.empty() || !(m_size.x > Math::kEpsilon && m_size.y > Math::kEpsilon) || !Convert())
            return;
        const uint32_t lineCount = BreakLines();

        // A block higher than the screen is centred as if it ended there, and ends a little later.
        const float step = GetBlockHeight(lineCount) / float(lineCount);
        uint32_t fitting = lineCount;
        while (fitting > 1 && GetBlockHeight(fitting) > kOverlayHeight)
            --fitting;
        float firstY = m_size.y - m_lineHeight;
        if (m_text.verticalAlignment == TextVerticalAlignment::Center)
            firstY -= (m_size.y - GetBlockHeight(fitting)) / 2;

        uint32_t first = 0;
        for (uint32_t index = 0; index < std::min(lineCount, fitting + 2) && first <= m_count && m_codesLeft > 0;
             ++index) {
            const Line line = ReadLine(first, firstY - float(index) * step);
            if (m_text.min.y + line.y <= kOverlayTop)
                PlaceLine(line);
            first = line.end + 1;
        }
    }

private:
    struct Line {
        uint32_t first;
        uint32_t end;
        float y;
        bool wraps;
    };

    bool Convert()
    {
        Array<uint16_t>& codes = m_layout.m_codes;
        if (!codes.Resize(GFXFont::GetCodeCapacity(m_text.text.size())))
            return false;
        m_font.PrepareGlyphs(m_text.text, m_text.utf8);
        return m_font.ConvertString(codes, m_count, m_text.text, m_cursor, m_text.utf8) && m_count > 0;
    }

    uint32_t BreakLines()
    {
        m_layout.m_unbrokenCodes.RemoveAll();
        for (uint32_t i = 0; i < m_count; ++i)
            m_layout.m_unbrokenCodes.Add(m_layout.m_codes[i]);

        const GFXFont::WrapBox box{m_size.x / m_size.y / m_aspect, m_text.height, m_text.lineSpacing, true};
        return 1 + m_font.BreakLines(m_layout.m_codes, m_count, m_spacing, box, m_cursor).breakCount;
    }

    float GetBlockHeight(uint32_t lineCount) const
    {
        return float(lineCount) * m_lineHeight + float(lineCount - 1) * m_text.lineSpacing * m_size.y;
    }

    Line ReadLine(uint32_t first, float y)
    {
        const uint16_t* codes = m_layout.m_codes.GetData();
        const auto end = uint32_t(std::find(codes + first, codes + m_count, m_newline) - codes);

        // Wrapping either turns a space into a line end or puts one in.
        const Array<uint16_t>& unbroken = m_layout.m_unbrokenCodes;
        m_unbrokenIndex += end - first;
        if (m_unbrokenIndex >= unbroken.GetCount())
            return {first, end, y, false};
        const uint16_t replaced = unbroken[m_unbrokenIndex];
        m_unbrokenIndex += replaced == m_newline || replaced == m_font.GetGlyphIndex(' ');
        return {first, end, y, replaced != m_newline};
    }

    float GetStart(float width) const
    {
        switch (m_text.alignment) {
        case TextAlignment::Center: return (m_size.x - width) / 2;
        case TextAlignment::Right: return m_size.x - width;
        default: return 0;
        }
    }

    void PlaceLine(const Line& line)
    {
        const std::span codes(m_layout.m_codes.GetData() + line.first, line.end - line.first);
        m_font.ShapeArabicText(codes);
        if (m_text.rightToLeft)
            m_font.ReverseRightToLeft(codes);
        const float cells = m_font.GetTextWidth(codes, m_spacing);

        const bool stretched = m_text.alignment == TextAlignment::Justify && line.wraps && cells > 0;
        const float cellWidth = stretched ? m_size.x / cells : m_lineHeight * m_aspect;
        const bool holdsCursor = m_cursor != OverlayText::kNoCursor && m_cursor >= line.first && m_cursor <= line.end;
        const uint32_t cursor = m_text.rightToLeft ? line.first + line.end - m_cursor : m_cursor;

        float x = cells > 0 ? GetStart(cells * cellWidth) : 0;
        for (uint32_t i = line.first; i <= line.end; ++i) {
            if (holdsCursor && i == cursor)
                m_layout.m_cursor = Vector2(x, line.y);
            if (m_codesLeft == 0)
                break;
            const uint16_t code = m_layout.m_codes[i];
            m_codesLeft -= code != m_return;
            if (code == m_return || i == line.end || !(cells > 0))
                continue;

            const float width = m_font.GetGlyphWidth(code);
            AddGlyph(code, width, {x, line.y}, cellWidth);
            x += (m_text.characterSpacing + (m_text.fixedWidth ? 1 : width)) * cellWidth;
        }
    }

    // How much of a line at `y` lies below the height.
    float GetShareBelow(float height, float y) const { return Math::Clamp((height - y) / m_lineHeight, 0, 1); }

    void AddGlyph(uint16_t code, float width, const Vector2& origin, float cellWidth)
    {
        const float top =
            m_text.topClip > Math::kEpsilon ? GetShareBelow((1 - m_text.topClip) * m_size.y, origin.y) : 1;
        const float bottom =
            m_text.bottomClip > Math::kEpsilon ? GetShareBelow(m_text.bottomClip * m_size.y, origin.y) : 0;
        if (top <= bottom)
            return;

        // Rows count from the top of the texture.
        const int columns = int(m_font.GetGridSide());
        const int cell = code & 0xFF;
        const Vector2 cellOrigin(float(cell % columns), float(columns - 1 - cell / columns));
        const Vector2 cellSize{cellWidth, m_lineHeight};
        const GFXFont::DevicePage page = m_font.GetDevicePage(uint8_t(code >> 8));
        if (!page.texture)
            return;

        const Vector2 pixels = cellSize * m_pixels;
        const float texel = GetTexelSize(*page.texture, page, pixels);
        // Drawn much larger, a glyph keeps the edges of its cell: a fade across half a texel would blur them over
        // many pixels, where clamping them costs an edge stroke at most half a pixel of its width.
        const auto place = [&](float low, float high, bool growLow, bool growHigh, const CellFrame& frame,
                               float pixelsPerCell) {
            const float cell = float(frame.cell);
            if (frame.border > 0 && !(pixelsPerCell > kMostPixelsPerTexel * cell))
                return PlaceWithBorder(low, high, growLow, growHigh, frame, texel);
            AxisPlace place = PlaceWithoutBorder(low, high, std::min(0.5f, 0.5f * texel / cell), pixelsPerCell);
            const float stride = float(frame.stride);
            const float border = float(frame.border);
            place.textureLow = (border + place.textureLow * cell) / stride;
            place.textureHigh = (border + place.textureHigh * cell) / stride;
            return place;
        };
        // A side grows where what lies beyond it is clear: past a glyph's width, which a texture font's framed copy
        // clears and a dynamic font's cell is clear past the glyph's bitmap, and at its cell's edges. Where a clip cuts
        // the glyph, the rows beyond are its own, and that side stays where it is cut.
        const AxisPlace x = place(0, width, true, true, page.x, pixels.x);
        const AxisPlace y = place(bottom, top, !(bottom > 0), !(top < 1), page.y, pixels.y);
        m_layout.m_glyphs.Add(
            {origin + Vector2(x.quadLow, y.quadLow) * cellSize, origin + Vector2(x.quadHigh, y.quadHigh) * cellSize,
             (cellOrigin + Vector2(x.textureLow, y.textureLow)) / float(columns),
             (cellOrigin + Vector2(x.textureHigh, y.textureHigh)) / float(columns), uint8_t(code >> 8)});
    }

    // In texels of the largest level: a glyph drawn smaller than its cell from a mipmapped texture reads smaller
    // levels, whose texels are larger, and the smallest level that it reads decides.
    float GetTexelSize(const GFXTexture& texture, const GFXFont::DevicePage& page, const Vector2& pixels) const
    {
        if (!m_mipmapped || texture.GetMipLevelCount() <= 1 || !(pixels.x > 0 && pixels.y > 0))
            return 1;
        const float shrink = std::max(float(page.x.cell) / pixels.x, float(page.y.cell) / pixels.y);
        if (!(shrink > 1))
            return 1;
        return std::min(std::exp2(std::ceil(std::log2(shrink))), std::exp2(float(texture.GetMipLevelCount() - 1)));
    }

    TextLayout& m_layout;
    const OverlayText& m_text;
    GFXFont& m_font;
    const GFXFont::Spacing m_spacing{m_text.fixedWidth, m_text.characterSpacing};
    const Vector2 m_size;
    const float m_aspect;
    const Vector2 m_pixels;
    const bool m_mipmapped;
    const float m_lineHeight;
    const uint16_t m_newline;
    const uint16_t m_return;
    uint32_t m_codesLeft;
    uint16_t m_cursor;
    uint32_t m_count = 0;
    uint32_t m_unbrokenIndex = 0;
};

void TextLayout::Build(const OverlayText& text, GFXFont& font, float aspect, uint32_t codeLimit, const Vector2& pixels,
                       bool mipmapped)
{
    m_glyphs.RemoveAll();
    m_cursor.reset();
    Builder(*this, text, font, aspect, codeLimit, pixels, mipmapped).Build();
}

} // namespace Corvane::EngineCore
