#include "EngineCore/LowLevel/Core/Images/GFXPixelFormat.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace Corvane::EngineCore {
namespace {

using enum GFXPixelFormat;

// Where a pixel keeps its red, green, blue and fourth byte.
using ChannelOffsets = std::array<uint8_t, 4>;

// The unit in which a compressed format stores its pixels.
struct BlockShape {
    uint8_t width = 0;
    uint8_t height = 0;
    uint8_t bytes = 0;
};

struct FormatTraits {
    uint8_t bytesPerPixel = 0;
    bool hasAlpha = false;
    ChannelOffsets channels{};
    BlockShape block{};
};

constexpr ChannelOffsets kRedFirst{0, 1, 2, 3};
constexpr ChannelOffsets kBlueFirst{2, 1, 0, 3};
constexpr ChannelOffsets kAlphaThenRed{1, 2, 3, 0};
constexpr ChannelOffsets kAlphaThenBlue{3, 2, 1, 0};

constexpr FormatTraits kTraits[] = {
    {},                                   // None
    {3, false, kRedFirst},                // RGB
    {3, false, kBlueFirst},               // BGR
    {4, true, kRedFirst},                 // RGBA
    {4, false, kRedFirst},                // RGBX
    {4, true, kBlueFirst},                // BGRA
    {4, false, kBlueFirst},               // BGRX
    {4, true, kAlphaThenRed},             // ARGB
    {4, false, kAlphaThenRed},            // XRGB
    {4, true, kAlphaThenBlue},            // ABGR
    {4, false, kAlphaThenBlue},           // XBGR
    {.block{4, 4, 8}},                    // DXT1
    {.hasAlpha = true, .block{4, 4, 16}}, // DXT3
    {.hasAlpha = true, .block{4, 4, 16}}, // DXT5
    {4},                                  // Reserved32A
    {3},                                  // Depth24
    {2},                                  // Depth16
    {4},                                  // Reserved32B
    {.block{8, 4, 8}},                    // PVRTC2_RGB
    {.block{4, 4, 8}},                    // PVRTC4_RGB
    {.hasAlpha = true, .block{8, 4, 8}},  // PVRTC2_RGBA
    {.hasAlpha = true, .block{4, 4, 8}},  // PVRTC4_RGBA
    {},                                   // Reserved16
    {.block{4, 4, 8}},                    // ETC1
};
static_assert(std::size(kTraits) == size_t(ETC1) + 1);

const FormatTraits& GetTraits(GFXPixelFormat format)
{
    return kTraits[format <= ETC1 ? size_t(format) : 0];
}

bool CanConvert(GFXPixelFormat source, GFXPixelFormat destination)
{
    if (!IsByteLayout(source) || !IsByteLayout(destination))
        return false;
    return source <= RGBA || (source >= ARGB && destination != BGRA && destination != BGRX);
}

// Pixels that grow are taken from the last one backwards, so that none is overwritten before it has been read.
template <size_t kSourceBytes, size_t kDestinationBytes>
void Rearrange(size_t count, const uint8_t* source, ChannelOffsets from, uint8_t* destination, ChannelOffsets to)
{
    for (size_t step = 0; step < count; ++step) {
        const size_t index = kDestinationBytes > kSourceBytes ? count - 1 - step : step;
        std::array<uint8_t, 4> pixel{0, 0, 0, 255};
        for (size_t channel = 0; channel < kSourceBytes; ++channel)
            pixel[channel] = source[index * kSourceBytes + from[channel]];
        for (size_t channel = 0; channel < kDestinationBytes; ++channel)
            destination[index * kDestinationBytes + to[channel]] = pixel[channel];
    }
}

} // namespace

uint32_t GetBytesPerPixel(GFXPixelFormat format)
{
    return GetTraits(format).bytesPerPixel;
}

bool HasAlphaChannel(GFXPixelFormat format)
{
    return GetTraits(format).hasAlpha;
}

bool IsCompressed(GFXPixelFormat format)
{
    return GetTraits(format).block.bytes != 0;
}

uint64_t GetLevelSize(GFXPixelFormat format, uint32_t width, uint32_t height)
{
    const BlockShape block = GetTraits(format).block;
    uint64_t units = uint64_t(width) * height;
    if (block.bytes != 0) {
        // PVRTC blends neighbouring blocks, so it always stores at least two each way.
        const uint64_t fewest = IsPVRTC(format) ? 2 : 1;
        const uint64_t columns = std::max((uint64_t(width) + block.width - 1) / block.width, fewest);
        const uint64_t rows = std::max((uint64_t(height) + block.height - 1) / block.height, fewest);
        units = columns * rows;
    }
    uint64_t size = 0;
    const uint32_t unitSize = block.bytes != 0 ? block.bytes : GetBytesPerPixel(format);
    return __builtin_mul_overflow(units, unitSize, &size) ? UINT64_MAX : size;
}

uint32_t CountCompleteLevels(GFXPixelFormat format, uint32_t width, uint32_t height, uint32_t levelCount,
                             uint64_t byteCount)
{
    if (width == 0 || height == 0)
        return 0;

    levelCount = std::min<uint32_t>(levelCount, std::bit_width(std::max(width, height)));
    for (uint32_t level = 0; level < levelCount; ++level) {
        const uint64_t size = GetLevelSize(format, GetLevelSide(width, level), GetLevelSide(height, level));
        if (size > byteCount)
            return level;
        byteCount -= size;
    }
    return levelCount;
}

bool ConvertPixelFormat(uint32_t width, uint32_t height, std::span<const uint8_t> source, GFXPixelFormat sourceFormat,
                        std::span<uint8_t> destination, GFXPixelFormat destinationFormat)
{
    const size_t count = size_t(width) * height;
    if (count == 0 || !CanConvert(sourceFormat, destinationFormat))
        return false;

    const FormatTraits& from = GetTraits(sourceFormat);
    const FormatTraits& to = GetTraits(destinationFormat);
    if (source.size() / from.bytesPerPixel < count || destination.size() / to.bytesPerPixel < count)
        return false;

    if (from.bytesPerPixel == to.bytesPerPixel && from.channels == to.channels) {
        std::memmove(destination.data(), source.data(), count * to.bytesPerPixel);
        return true;
    }
    const auto rearrange = from.bytesPerPixel == 3 ? (to.bytesPerPixel == 3 ? Rearrange<3, 3> : Rearrange<3, 4>)
                                                   : (to.bytesPerPixel == 3 ? Rearrange<4, 3> : Rearrange<4, 4>);
    rearrange(count, source.data(), from.channels, destination.data(), to.channels);
    return true;
}

} // namespace Corvane::EngineCore
