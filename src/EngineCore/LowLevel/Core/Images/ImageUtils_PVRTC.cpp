// A PVRTC image is two low-resolution images, A and B, with one pixel at the centre of each block, and a weight for
// every full-resolution pixel that mixes the two. It is decoded cell by cell: a cell is as large as a block, and
// lies between the centres of four.
#include "EngineCore/LowLevel/Core/Images/ImageUtils_PVR.h"
#include "EngineCore/LowLevel/Core/Images/LittleEndian.h"

#include <algorithm>
#include <array>
#include <bit>

namespace Corvane::EngineCore::ImageUtils {
namespace {

constexpr int kBlockHeight = 4;
constexpr int kNarrowBlock = 4; // the width at four bits a pixel
constexpr int kWideBlock = 8;   // and at two
constexpr size_t kBlockSize = 8;

constexpr uint32_t kOpaqueBit = 0x8000;
constexpr int kFullWeight = 8;
constexpr std::array<int, 4> kWeights{0, 3, 5, kFullWeight};
constexpr std::array<int, 4> kPunchThroughWeights{0, 4, 4, kFullWeight};
constexpr uint32_t kPunchThroughCode = 2;

// Red, green and blue of five bits, alpha of four.
using Color = std::array<int, 4>;

int Widen4To5(uint32_t bits)
{
    return int(bits << 1 | bits >> 3);
}

Color UnpackColorB(uint32_t bits)
{
    if (bits & kOpaqueBit)
        return {int(bits >> 10 & 31), int(bits >> 5 & 31), int(bits & 31), 15};
    return {Widen4To5(bits >> 8 & 15), Widen4To5(bits >> 4 & 15), Widen4To5(bits & 15), int(bits >> 12 & 7) << 1};
}

// As B, but the lowest bit of blue is lost to the block's mode.
Color UnpackColorA(uint32_t bits)
{
    Color color = UnpackColorB(bits);
    if (bits & kOpaqueBit)
        color[2] = Widen4To5(bits >> 1 & 15);
    else
        color[2] = int(bits >> 1 & 7) << 2 | (bits & 8 ? 3 : 0);
    return color;
}

struct Block {
    uint32_t modulation = 0;
    bool isSecondMode = false; // punch-through at four bits a pixel, a chequerboard of weights at two
    Color a{};
    Color b{};
};

class BlockGrid {
public:
    BlockGrid(const ImageView& image, uint32_t blockWidth)
        : m_data(image.pixels),
          m_columns(std::max(image.width / blockWidth, 2u)),
          m_rows(std::max(image.height / kBlockHeight, 2u))
    {}

    // The grid wraps around.
    Block Get(uint32_t column, uint32_t row) const
    {
        const size_t offset = GetIndex(column % m_columns, row % m_rows) * kBlockSize;
        const auto colors = ReadField<uint32_t>(m_data, offset + 4);
        return {ReadField<uint32_t>(m_data, offset), (colors & 1) != 0, UnpackColorA(colors & 0xFFFF),
                UnpackColorB(colors >> 16)};
    }

private:
    // The bits of both coordinates alternate for as long as the shorter side has any.
    size_t GetIndex(uint32_t column, uint32_t row) const
    {
        const int sharedBits = std::countr_zero(std::min(m_columns, m_rows));
        size_t index = size_t((column | row) >> sharedBits) << 2 * sharedBits;
        for (int bit = 0; bit < sharedBits; ++bit)
            index |= size_t((row >> bit & 1) | (column >> bit & 1) << 1) << 2 * bit;
        return index;
    }

    std::span<const uint8_t> m_data;
    uint32_t m_columns;
    uint32_t m_rows;
};

class Cell {
public:
    Cell(const BlockGrid& grid, uint32_t column, uint32_t row, int blockWidth)
        : m_blocks{{grid.Get(column, row), grid.Get(column + 1, row)},
                   {grid.Get(column, row + 1), grid.Get(column + 1, row + 1)}},
          m_blockWidth(blockWidth)
    {}

    // (u, v) counts from the centre of the first block.
    void DecodePixel(int u, int v, uint8_t* pixel) const
    {
        const Color a = Interpolate(&Block::a, u, v);
        const Color b = Interpolate(&Block::b, u, v);
        const Modulation modulation = GetModulation(u + m_blockWidth / 2, v + kBlockHeight / 2);
        for (size_t i = 0; i < a.size(); ++i)
            pixel[i] = uint8_t((a[i] * kFullWeight + modulation.weight * (b[i] - a[i])) / kFullWeight);
        if (modulation.isPunchedThrough)
            pixel[3] = 0;
    }

private:
    struct Modulation {
        int weight = 0;
        bool isPunchedThrough = false;
    };

    // Gives channels of eight bits.
    Color Interpolate(Color Block::*which, int u, int v) const
    {
        Color color;
        for (size_t i = 0; i < color.size(); ++i) {
            const auto alongRow = [&](const Block* row) {
                return (row[0].*which)[i] * (m_blockWidth - u) + (row[1].*which)[i] * u;
            };
            const int sum = alongRow(m_blocks[0]) * (kBlockHeight - v) + alongRow(m_blocks[1]) * v;
            const int sixteenths = m_blockWidth == kWideBlock ? sum / 2 : sum;
            color[i] = i < 3 ? sixteenths / 2 + sixteenths / 64 : sixteenths + sixteenths / 16;
        }
        return color;
    }

    // (x, y) counts from the corner of the first block.
    Modulation GetModulation(int x, int y) const
    {
        const Block& block = m_blocks[y / kBlockHeight][x / m_blockWidth];
        const int index = y % kBlockHeight * m_blockWidth + x % m_blockWidth;

        if (m_blockWidth == kNarrowBlock) {
            const uint32_t code = block.modulation >> 2 * index & 3;
            if (block.isSecondMode)
                return {kPunchThroughWeights[code], code == kPunchThroughCode};
            return {kWeights[code]};
        }
        if (!block.isSecondMode)
            return {block.modulation >> index & 1 ? kFullWeight : 0};
        if ((x + y) % 2 == 0)
            return {kWeights[block.modulation >> index / 2 * 2 & 3]};

        const int around = GetModulation(x - 1, y).weight + GetModulation(x + 1, y).weight +
                           GetModulation(x, y - 1).weight + GetModulation(x, y + 1).weight;
        return {(around + 2) / 4};
    }

    Block m_blocks[2][2];
    int m_blockWidth;
};

} // namespace

std::optional<Image> DecompressPVRTC(const ImageView& blocks)
{
    if (!IsPVRTC(blocks.format) || !blocks.IsComplete() || !std::has_single_bit(blocks.width) ||
        !std::has_single_bit(blocks.height))
        return std::nullopt;

    std::optional<Image> image = Image::Allocate(blocks.width, blocks.height, GFXPixelFormat::RGBA);
    if (!image)
        return std::nullopt;

    const bool isWide = blocks.format == GFXPixelFormat::PVRTC2_RGB || blocks.format == GFXPixelFormat::PVRTC2_RGBA;
    const int blockWidth = isWide ? kWideBlock : kNarrowBlock;
    const BlockGrid grid(blocks, blockWidth);

    // An image smaller than a block takes the corner of a whole one.
    const uint32_t coveredWidth = std::max<uint32_t>(blocks.width, blockWidth);
    const uint32_t coveredHeight = std::max<uint32_t>(blocks.height, kBlockHeight);

    for (uint32_t row = 0; row < coveredHeight / kBlockHeight; ++row) {
        for (uint32_t column = 0; column < coveredWidth / blockWidth; ++column) {
            const Cell cell(grid, column, row, blockWidth);
            for (int v = 0; v < kBlockHeight; ++v) {
                const size_t y = (row * kBlockHeight + kBlockHeight / 2 + v) & (coveredHeight - 1);
                for (int u = 0; u < blockWidth; ++u) {
                    const size_t x = (column * blockWidth + blockWidth / 2 + u) & (coveredWidth - 1);
                    if (x < blocks.width && y < blocks.height)
                        cell.DecodePixel(u, v, image->pixels.begin() + (y * blocks.width + x) * 4);
                }
            }
        }
    }
    return image;
}

} // namespace Corvane::EngineCore::ImageUtils
