#include "EngineCore/LowLevel/Graphics/Fonts/FramedCells.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace Corvane::EngineCore {
namespace {

constexpr uint32_t kBytesPerTexel = 4;
constexpr uint32_t kAlpha = 3;

} // namespace

CellFrame ChooseCellFrame(uint32_t cell, uint32_t columns, uint32_t maxSide)
{
    if (cell == 0)
        return {};
    const uint32_t stride = std::has_single_bit(cell) ? std::bit_ceil(cell + 2) : cell + 2;
    if (uint64_t(stride) * columns > maxSide)
        return {cell, 0, cell};
    return {cell, (stride - cell) / 2, stride};
}

void FrameCell(std::span<const uint8_t> source, uint32_t sourceWidth, uint32_t x, uint32_t y, const FramedImage& target,
               uint32_t targetX, uint32_t targetY, float inkWidth)
{
    const uint32_t strideX = target.x.stride;
    const uint32_t strideY = target.y.stride;
    // The columns that the ink reaches into, and those whose middles it covers, at least one: a column mostly past it
    // takes the colour of the one before, which filtering would otherwise blend in at up to half its weight.
    const float ink = std::clamp(inkWidth, 0.0f, float(target.x.cell));
    const auto inked = uint32_t(std::ceil(ink));
    const uint32_t coloured = std::max(1u, uint32_t(std::floor(ink + 0.5f)));
    for (uint32_t row = 0; row < strideY; ++row) {
        const uint32_t inY = std::clamp(row, target.y.border, target.y.border + target.y.cell - 1) - target.y.border;
        const bool borderRow = inY + target.y.border != row;
        const uint8_t* from =
            &source[(size_t(y * target.y.cell + inY) * sourceWidth + x * target.x.cell) * kBytesPerTexel];
        uint8_t* to =
            &target.pixels[(size_t(targetY * strideY + row) * target.width + targetX * strideX) * kBytesPerTexel];
        for (uint32_t column = 0; column < strideX; ++column, to += kBytesPerTexel) {
            const uint32_t inX =
                std::clamp(column, target.x.border, target.x.border + target.x.cell - 1) - target.x.border;
            std::copy_n(from + std::min(inX, coloured - 1) * kBytesPerTexel, kBytesPerTexel, to);
            if (borderRow || inX + target.x.border != column || inX >= inked)
                to[kAlpha] = 0;
            else if (const float within = ink - float(inX); within < 1)
                to[kAlpha] = uint8_t(std::lround(to[kAlpha] * within));
        }
    }
}

} // namespace Corvane::EngineCore
