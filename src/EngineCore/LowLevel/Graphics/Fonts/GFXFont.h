// A font: it turns characters into glyph codes, measures and wraps them, and owns the textures that they are drawn
// from. Made by the resource factory. Main thread only.
//
// Glyphs lie in the square cells of a grid, row 0 at the top. A code's high byte is its page and its low byte its
// cell. Widths are in cells, which is to say in text heights.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "EngineCore/LowLevel/Graphics/Fonts/CodePages.h"
#include "EngineCore/LowLevel/Graphics/Fonts/FontFace.h"
#include "EngineCore/LowLevel/Graphics/Fonts/FramedCells.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

#include <array>
#include <bitset>
#include <optional>

namespace Corvane::EngineCore {

class GFXTexture;

// Files store these numbers.
enum class GFXFontType : uint8_t {
    Empty,
    Texture, // one texture with the 256 characters of a code page
    Numeric, // one texture with the digits and a few signs
    Dynamic, // an outline font, whose glyphs are rendered into pages as texts need them
};

class GFXFont final : public Resource {
public:
    static constexpr Type kType = Type::Font;
    static constexpr uint16_t kNoCaret = 0xFFFF;
    static constexpr uint32_t kGlyphsPerPage = 256;

    struct Spacing {
        bool fixedCase = false; // every glyph is one cell wide
        float letters = 0;      // in text heights
    };

    struct WrapBox {
        float width = 1;       // in box heights
        float textHeight = 1;  // in box heights
        float lineSpacing = 0; // in text heights
        bool clip = false;     // drops the lines below the box
    };

    struct Wrapping {
        uint32_t breakCount = 0;
        bool truncated = false;
    };

    // The rasteriser starts with the first face that is opened, and stays until the last one is closed.
    [[nodiscard]] static bool InitFontEngine() { return true; }
    static void ShutdownFontEngine() { FontFace::ReleaseLibrary(); }

    static Ref<GFXFont> Create(GFXFontType type);
    explicit GFXFont(GFXFontType type = GFXFontType::Texture);
    ~GFXFont() override;

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override;
    bool GetReferencedResources(ResourceSearch& search) const override;

    GFXFontType GetFontType() const { return m_fontType; }
    FontEncoding GetEncoding() const { return m_encoding; }
    void SetEncoding(FontEncoding encoding);
    // Of texture and numeric fonts.
    GFXTexture* GetTexture() const { return m_texture.Get(); }
    void SetTexture(GFXTexture* texture);

    // Glyphs

    // 0 for a character without a glyph, except in a numeric font, where that is the digit.
    uint16_t GetGlyphIndex(uint32_t character) const;
    float GetGlyphWidth(uint16_t glyph) const;
    // The number of columns, and of rows, on a page.
    uint32_t GetGridSide() const { return m_fontType == GFXFontType::Numeric ? kNumericGridSide : kGridSide; }

    // What a page is drawn from: a texture that holds each cell of the page in a square of its own, within a clear
    // border where the device has room for one.
    struct DevicePage {
        GFXTexture* texture = nullptr;
        CellFrame x;
        CellFrame y;
    };
    // No texture for a page that does not exist. The one texture of a font that is not dynamic is every page.
    DevicePage GetDevicePage(uint8_t page) const;
    // Makes the device's copy of a texture or numeric font's texture, unless it is up to date. A texture that the
    // device cannot read back, such as compressed blocks, is drawn as it is, without borders.
    void PrepareDeviceTexture();

    // These three answer false unless the font is dynamic.
    // Renders and uploads the glyphs that the text is the first to need.
    bool PrepareGlyphs(std::string_view text, bool utf8);
    // Takes the next free slot. The glyph reaches its texture when the page is full or a text is prepared.
    bool RenderGlyph(uint32_t character);
    // Appends those that are not listed yet, in the order met.
    bool CollectGlyphPages(std::span<const uint16_t> codes, Array<uint8_t>& pages) const;

    // Text. The first `count` of the `codes` are in use, and a 0 follows them.

    // What `codes` must hold for a text of that many bytes, with the line feeds that BreakLines may add.
    static constexpr size_t GetCodeCapacity(size_t textSize) { return 2 * textSize + 1; }

    // A character without a glyph becomes a space, and invalid UTF-8 ends the text. The caret comes in as a byte
    // offset and goes out as an index. False for an empty font and for a dynamic one without a face.
    bool ConvertString(std::span<uint16_t> codes, uint32_t& count, std::string_view text, uint16_t& caret,
                       bool utf8) const;
    // Wraps at spaces, failing that after a punctuation mark, failing that inside the word. A cut text ends in a line
    // feed in place of the 0.
    Wrapping BreakLines(std::span<uint16_t> codes, uint32_t& count, const Spacing& spacing, const WrapBox& box,
                        uint16_t& caret) const;
    float GetTextWidth(std::span<const uint16_t> line, const Spacing& spacing) const;

    // These two change the lines of texture fonts only, and answer false for dynamic and empty fonts.
    bool ShapeArabicText(std::span<uint16_t> line) const;
    // Numbers keep their order.
    bool ReverseRightToLeft(std::span<uint16_t> line) const;
    static bool IsWordSeparator(uint8_t code);

private:
    static constexpr uint32_t kGridSide = 16;
    static constexpr uint32_t kNumericGridSide = 4;
    static constexpr uint8_t kFullWidth = 255;
    static constexpr uint16_t kFirstSlot = 1;
    // The characters up to the carriage return lie on a page that has no texture and no widths.
    static constexpr uint8_t kControlPage = 255;

    using Widths = std::array<uint8_t, kGlyphsPerPage>;

    struct GlyphPage {
        Ref<GFXTexture> texture;
        Widths widths;
    };

    bool UsesOneTexture() const { return m_fontType == GFXFontType::Texture || m_fontType == GFXFontType::Numeric; }
    void BuildCodeTable();
    void LoadTexture(File& file);

    [[nodiscard]] bool OpenFace();
    void CloseFace() { m_face.Close(); }
    uint32_t GetCellSize() const { return m_pageSize / kGridSide; }
    bool AddGlyphPage();
    void CopyToCell(const FontFace::Bitmap& bitmap, uint8_t cell);
    void UploadGlyphPage();
    void FreeGlyphPages();
    bool MakeFramedTexture();

    uint32_t m_reserved = 0;
    GFXFontType m_fontType;
    FontEncoding m_encoding = FontEncoding::Windows1252;
    // In a dynamic font, a 0 remembers that the face has nothing to draw for the character.
    IntegerHashTable<uint16_t> m_codeTable;

    Ref<GFXTexture> m_texture;
    Widths m_widths;
    // The device's copy of m_texture, with the state of m_texture that it was made from.
    struct FramedTexture {
        Ref<GFXTexture> texture;
        std::optional<uint32_t> sourceRevision;
        CellFrame x;
        CellFrame y;
    } m_framed;

    uint16_t m_pageSize = 512;
    uint16_t m_nextSlot = kFirstSlot;
    Buffer m_fontData;
    FontFace m_face; // reads m_fontData for as long as it is open
    Array<GlyphPage> m_pages;
    ImageBytes m_pagePixels;                  // of the last page: RGBA, bottom row first
    std::bitset<kGlyphsPerPage> m_dirtyCells; // of the last page
    CellFrame m_pageFrame;
    ImageBytes m_squarePixels; // one cell in its frame, on its way to the device
};

} // namespace Corvane::EngineCore
