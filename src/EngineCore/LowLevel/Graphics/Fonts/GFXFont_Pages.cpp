#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"

#include "EngineCore/LowLevel/Graphics/Fonts/CharacterWalk.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint8_t kSpaceWidth = 127;
constexpr size_t kBytesPerPixel = 4;

} // namespace

bool GFXFont::OpenFace()
{
    if (m_face.IsOpen())
        return true;
    if (!m_face.Open(m_fontData.GetBytes(), GetCellSize()))
        return false;
    RenderGlyph(' ');
    return true;
}

bool GFXFont::PrepareGlyphs(std::string_view text, bool utf8)
{
    if (m_fontType != GFXFontType::Dynamic)
        return false;
    ForEachCharacter(text, utf8, [this](uint32_t character, size_t) {
        if (character > '\r' && !m_codeTable.Contains(character))
            RenderGlyph(character);
    });
    UploadGlyphPage();
    return true;
}

bool GFXFont::RenderGlyph(uint32_t character)
{
    const uint32_t page = m_nextSlot / kGlyphsPerPage;
    const auto cell = uint8_t(m_nextSlot % kGlyphsPerPage);
    if (!m_face.IsOpen() || page == kControlPage)
        return false;

    const std::optional<FontFace::Bitmap> bitmap = m_face.Render(character);
    if (!bitmap || (!bitmap->bottomRow && character != ' ')) {
        m_codeTable.Add(character, 0);
        return false;
    }
    if (page >= m_pages.GetCount() && !AddGlyphPage())
        return false;

    uint8_t& width = m_pages[page].widths[cell];
    width = kSpaceWidth;
    if (bitmap->bottomRow) {
        CopyToCell(*bitmap, cell);
        width = uint8_t(std::min(bitmap->width, GetCellSize()) * kFullWidth / GetCellSize());
    }
    m_codeTable.Add(character, m_nextSlot);

    // The next page will take over the pixels.
    if (++m_nextSlot % kGlyphsPerPage == 0)
        UploadGlyphPage();
    return true;
}

// The glyph stands on the face's baseline, so that descenders hang below it; rows beyond the cell are cut off.
void GFXFont::CopyToCell(const FontFace::Bitmap& bitmap, uint8_t cell)
{
    const uint32_t size = GetCellSize();
    const size_t left = cell % kGridSide * size;
    const size_t bottom = m_pageSize - (cell / kGridSide + 1) * size;
    const int64_t lift = int64_t(m_face.GetBaseline()) + bitmap.raise;
    for (uint32_t y = 0; y < bitmap.height; ++y) {
        const int64_t row = lift + y;
        if (row < 0 || row >= int64_t(size))
            continue;
        const uint8_t* coverage = bitmap.bottomRow + y * bitmap.rowStep;
        uint8_t* channel = &m_pagePixels[((bottom + size_t(row)) * m_pageSize + left) * kBytesPerPixel];
        for (uint32_t x = 0; x < std::min(bitmap.width, size); ++x) {
            channel = std::fill_n(channel, 3, uint8_t(255));
            *channel++ = coverage[x];
        }
    }
    m_dirtyCells.set(cell);
}

bool GFXFont::AddGlyphPage()
{
    // The size comes from a file, and may ask for gigabytes.
    const GFXDevice* device = GFXContext::Get().device;
    if (!device || m_pageSize > device->GetCapabilities().maxTextureSize)
        return false;

    m_pagePixels.RemoveAll();
    m_dirtyCells.reset();
    if (!m_pagePixels.Resize(size_t(m_pageSize) * m_pageSize * kBytesPerPixel))
        return false;
    // Clear, in the glyphs' own white: filtering blends the colour of clear texels into a glyph's edges, which black
    // would darken wherever they fall between pixels.
    for (size_t texel = 0; texel < m_pagePixels.GetCount(); texel += kBytesPerPixel)
        std::fill_n(&m_pagePixels[texel], 3, uint8_t(255));

    // Empty, and so clear in every square, borders and all.
    m_pageFrame = ChooseCellFrame(GetCellSize(), kGridSide, device->GetCapabilities().maxTextureSize);
    const uint32_t side = kGridSide * m_pageFrame.stride;
    ImageBytes empty;
    if (!empty.Resize(size_t(side) * side * kBytesPerPixel) ||
        !m_squarePixels.Resize(size_t(m_pageFrame.stride) * m_pageFrame.stride * kBytesPerPixel))
        return false;

    GlyphPage page{GetFactory().CreateTemporaryResource<GFXTexture>(), {}};
    page.widths.fill(kFullWidth);
    return page.texture && page.texture->CreateColor(uint16_t(side), uint16_t(side), GFXTextureUsage::Static, empty) &&
           m_pages.Add(std::move(page)) != kNoIndex;
}

// Cell by cell, each in its frame.
void GFXFont::UploadGlyphPage()
{
    if (m_dirtyCells.none() || m_pages.IsEmpty())
        return;
    const uint32_t stride = m_pageFrame.stride;
    const FramedImage square{m_squarePixels, stride, m_pageFrame, m_pageFrame};
    for (uint32_t cell = 0; cell < kGlyphsPerPage; ++cell) {
        if (!m_dirtyCells[cell])
            continue;
        const uint32_t x = cell % kGridSide;
        const uint32_t y = kGridSide - 1 - cell / kGridSide;
        FrameCell(m_pagePixels, m_pageSize, x, y, square, 0, 0);
        m_pages.GetLast().texture->UpdateRegion(m_squarePixels, uint16_t(x * stride), uint16_t(y * stride),
                                                uint16_t(stride), uint16_t(stride));
    }
    m_dirtyCells.reset();
}

void GFXFont::FreeGlyphPages()
{
    m_pages.RemoveAll();
    m_dirtyCells.reset();
    m_nextSlot = kFirstSlot;
    BuildCodeTable();
}

bool GFXFont::CollectGlyphPages(std::span<const uint16_t> codes, Array<uint8_t>& pages) const
{
    if (m_fontType != GFXFontType::Dynamic)
        return false;
    for (uint16_t code : codes) {
        if (const auto page = uint8_t(code / kGlyphsPerPage); page != kControlPage)
            pages.AddIfNotPresent(page);
    }
    return true;
}

} // namespace Corvane::EngineCore
