#include "EngineCore/LowLevel/Core/Images/ImageUtils_DXT.h"

#include "EngineCore/LowLevel/Core/Images/LittleEndian.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"

#include <algorithm>
#include <array>

namespace Corvane::EngineCore::ImageUtils {
namespace {

constexpr uint32_t kBlockSide = 4;
constexpr size_t kAlphaBlockSize = 8;

using Texel = std::array<uint8_t, 4>;
using Block = std::array<Texel, kBlockSide * kBlockSide>;

Texel ExpandR5G6B5(uint16_t packed)
{
    GFXColor color;
    color.SetR5G6B5(packed);
    return {color.GetR(), color.GetG(), color.GetB(), color.GetA()};
}

// Only DXT1 reads the order of the two end colours as a choice between four colours, and three and black.
void DecodeColors(std::span<const uint8_t> stored, bool isDXT1, Block& block)
{
    const auto first = ReadField<uint16_t>(stored, 0);
    const auto second = ReadField<uint16_t>(stored, 2);
    const bool hasFourColors = !isDXT1 || first > second;

    std::array<Texel, 4> palette{ExpandR5G6B5(first), ExpandR5G6B5(second)};
    for (size_t channel = 0; channel < 3; ++channel) {
        const int a = palette[0][channel];
        const int b = palette[1][channel];
        palette[2][channel] = uint8_t(hasFourColors ? (2 * a + b + 1) / 3 : (a + b) / 2);
        palette[3][channel] = uint8_t(hasFourColors ? (a + 2 * b + 1) / 3 : 0);
    }

    const auto indices = ReadField<uint32_t>(stored, 4);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = palette[indices >> 2 * i & 3];
}

void DecodeExplicitAlpha(std::span<const uint8_t> stored, Block& block)
{
    const auto values = ReadField<uint64_t>(stored, 0);
    for (size_t i = 0; i < block.size(); ++i)
        block[i][3] = uint8_t((values >> 4 * i & 15) * 17);
}

void DecodeInterpolatedAlpha(std::span<const uint8_t> stored, Block& block)
{
    const uint8_t a = stored[0];
    const uint8_t b = stored[1];

    // Five steps leave the last two entries for the extremes.
    std::array<uint8_t, 8> palette{a, b, 0, 0, 0, 0, 0, 255};
    const int steps = a > b ? 7 : 5;
    for (int step = 1; step < steps; ++step)
        palette[step + 1] = uint8_t(((steps - step) * a + step * b + steps / 2) / steps);

    const uint64_t indices = ReadField<uint64_t>(stored, 0) >> 16;
    for (size_t i = 0; i < block.size(); ++i)
        block[i][3] = palette[indices >> 3 * i & 7];
}

Block DecodeBlock(std::span<const uint8_t> stored, GFXPixelFormat format)
{
    Block block;
    const bool isDXT1 = format == GFXPixelFormat::DXT1;
    DecodeColors(isDXT1 ? stored : stored.subspan(kAlphaBlockSize), isDXT1, block);
    if (format == GFXPixelFormat::DXT3)
        DecodeExplicitAlpha(stored, block);
    else if (format == GFXPixelFormat::DXT5)
        DecodeInterpolatedAlpha(stored, block);
    return block;
}

// Blocks at the right and at the last rows may reach beyond the image.
void StoreBlock(const Block& block, uint32_t left, uint32_t top, Image& image)
{
    const size_t pixelSize = GetBytesPerPixel(image.format);
    const uint32_t columns = std::min(kBlockSide, image.width - left);
    const uint32_t rows = std::min(kBlockSide, image.height - top);
    for (uint32_t y = 0; y < rows; ++y) {
        uint8_t* next = image.pixels.begin() + (size_t(top + y) * image.width + left) * pixelSize;
        for (uint32_t x = 0; x < columns; ++x)
            next = std::copy_n(block[y * kBlockSide + x].begin(), pixelSize, next);
    }
}

} // namespace

std::optional<Image> DecodeDXT(const ImageView& blocks)
{
    if (!IsDXT(blocks.format) || !blocks.IsComplete())
        return std::nullopt;

    const GFXPixelFormat format = HasAlphaChannel(blocks.format) ? GFXPixelFormat::RGBA : GFXPixelFormat::RGB;
    std::optional<Image> image = Image::Allocate(blocks.width, blocks.height, format);
    if (!image)
        return std::nullopt;

    const size_t blockSize = GetLevelSize(blocks.format, kBlockSide, kBlockSide);
    std::span<const uint8_t> stored = blocks.pixels;
    for (uint32_t top = 0; top < blocks.height; top += kBlockSide) {
        for (uint32_t left = 0; left < blocks.width; left += kBlockSide) {
            StoreBlock(DecodeBlock(stored, blocks.format), left, top, *image);
            stored = stored.subspan(blockSize);
        }
    }
    return image;
}

} // namespace Corvane::EngineCore::ImageUtils
