// Places the glyphs of an overlay text in its box. The arrays are kept from text to text, so that laying one out
// allocates nothing once they have grown. Rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"

#include <optional>
#include <span>

namespace Corvane::EngineCore {

class GFXFont;
struct OverlayText;

// Positions are in overlay units from the box's lower left corner, before the box is turned.
class TextLayout {
public:
    struct Glyph {
        Vector2 min;
        Vector2 max;
        Vector2 uvMin;
        Vector2 uvMax;
        uint8_t page = 0;
    };

    // Stops after `codeLimit` codes, counted from the first line that can be on the screen. `pixels` are the pixels of
    // an overlay unit along each axis of the box, zero where unknown; `mipmapped` when the glyphs are read from
    // mipmaps.
    void Build(const OverlayText& text, GFXFont& font, float aspect, uint32_t codeLimit, const Vector2& pixels,
               bool mipmapped);

    std::span<const Glyph> GetGlyphs() const { return m_glyphs; }
    // The cursor's lower end, if it fell on a line that was laid out.
    std::optional<Vector2> GetCursor() const { return m_cursor; }

private:
    class Builder;

    Array<uint16_t> m_codes;
    Array<uint16_t> m_unbrokenCodes; // tells the text's own line ends from those of wrapping
    Array<Glyph> m_glyphs;
    std::optional<Vector2> m_cursor;
};

} // namespace Corvane::EngineCore
