#include "EngineCore/LowLevel/Graphics/Fonts/FontFace.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <utility>

namespace Corvane::EngineCore {
namespace {

// At this resolution a point is a pixel.
constexpr FT_UInt kDotsPerInch = 72;
constexpr FT_F26Dot6 kOnePoint = 64;

std::shared_ptr<FT_LibraryRec_> g_library;

std::shared_ptr<FT_LibraryRec_> AcquireLibrary()
{
    if (FT_Library library = nullptr; !g_library && FT_Init_FreeType(&library) == 0)
        g_library.reset(library, FT_Done_FreeType);
    return g_library;
}

} // namespace

void FontFace::ReleaseLibrary()
{
    g_library.reset();
}

bool FontFace::Open(std::span<const uint8_t> file, uint32_t pixelSize)
{
    Close();
    if (file.empty() || pixelSize == 0)
        return false;

    m_library = AcquireLibrary();
    const FT_F26Dot6 size = pixelSize * kOnePoint;
    if (!m_library || FT_New_Memory_Face(m_library.get(), file.data(), FT_Long(file.size()), 0, &m_face) != 0 ||
        FT_Set_Char_Size(m_face, size, size, kDotsPerInch, kDotsPerInch) != 0) {
        Close();
        return false;
    }
    // The descender is negative, in 26.6 pixels; a broken face may give anything.
    const FT_Pos descent = -m_face->size->metrics.descender / kOnePoint;
    m_baseline = uint32_t(std::clamp<FT_Pos>(descent, 0, pixelSize / 2));
    return true;
}

void FontFace::Close()
{
    if (m_face)
        FT_Done_Face(std::exchange(m_face, nullptr));
    m_library.reset();
}

std::optional<FontFace::Bitmap> FontFace::Render(uint32_t character)
{
    // A font's embedded bitmaps may have one bit a pixel.
    if (!m_face || FT_Load_Char(m_face, character, FT_LOAD_NO_BITMAP | FT_LOAD_RENDER) != 0)
        return std::nullopt;

    const FT_Bitmap& bitmap = m_face->glyph->bitmap;
    if (!bitmap.buffer || bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY)
        return Bitmap();

    // The pitch leads to the row below, so with a negative one the bottom row comes first.
    const ptrdiff_t pitch = bitmap.pitch;
    // The top comes from the font file; far beyond any cell, one place is as good as another.
    constexpr int64_t kFarAway = 1 << 24;
    const int64_t raise = std::clamp<int64_t>(int64_t(m_face->glyph->bitmap_top) - bitmap.rows, -kFarAway, kFarAway);
    return Bitmap{bitmap.width, bitmap.rows, bitmap.buffer + (pitch > 0 ? pitch * (bitmap.rows - 1) : 0), -pitch,
                  int32_t(raise)};
}

} // namespace Corvane::EngineCore
