// How a font's cells lie on the textures that it is drawn from. Each cell sits in a square of its own with a clear
// border around it, so that a glyph's quad can reach past its edges: filtering then fades each edge stroke across
// the pixels that it covers and never reaches the next cell. Main thread only.
#pragma once

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

// Along one axis, in texels.
struct CellFrame {
    uint32_t cell = 0;   // of the font's own image
    uint32_t border = 0; // clear texels before the cell, and at least as many after it; 0 without room for them
    uint32_t stride = 0; // of the square
};

// A power-of-two cell keeps a power-of-two square, so that mip levels keep cells apart down to a texel. The border
// is left out when the `columns` squares would be wider than `maxSide`.
CellFrame ChooseCellFrame(uint32_t cell, uint32_t columns, uint32_t maxSide);

// An RGBA image, rows bottom first, of squares that hold cells in these frames.
struct FramedImage {
    std::span<uint8_t> pixels;
    uint32_t width = 0;
    CellFrame x;
    CellFrame y;
};

// Copies the cell at column `x` and row `y` (from the bottom) of the RGBA image `source` into the square at
// `targetX` and `targetY` of `target`. Its border texels take the colour of the nearest texel of the cell, and alpha 0.
// So do the texels of its columns that lie past `inkWidth` (in texels from its left edge), where a glyph narrower than
// its cell ends; the column that it ends in keeps the share of its alpha that lies within. A glyph's quad can then
// reach past its width as past its cell's edges, and whatever else its cell holds is never drawn.
void FrameCell(std::span<const uint8_t> source, uint32_t sourceWidth, uint32_t x, uint32_t y, const FramedImage& target,
               uint32_t targetX, uint32_t targetY, float inkWidth = float(UINT32_MAX));

} // namespace Corvane::EngineCore
