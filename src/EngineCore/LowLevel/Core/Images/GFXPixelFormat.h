// The pixel layouts of textures and images, and what follows from each.
#pragma once

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

// Channels are named in memory order, one byte each; X is a fourth byte that carries no alpha.
enum class GFXPixelFormat : uint8_t {
    None,
    RGB,
    BGR,
    RGBA,
    RGBX,
    BGRA,
    BGRX,
    ARGB,
    XRGB,
    ABGR,
    XBGR,
    DXT1,
    DXT3,
    DXT5,
    Reserved32A,
    Depth24,
    Depth16,
    Reserved32B,
    PVRTC2_RGB,
    PVRTC4_RGB,
    PVRTC2_RGBA,
    PVRTC4_RGBA,
    Reserved16,
    ETC1,
};

// 0 for the compressed formats.
uint32_t GetBytesPerPixel(GFXPixelFormat format);
bool HasAlphaChannel(GFXPixelFormat format);
bool IsCompressed(GFXPixelFormat format);

// RGB to XBGR: one byte for each colour channel.
constexpr bool IsByteLayout(GFXPixelFormat format)
{
    return format >= GFXPixelFormat::RGB && format <= GFXPixelFormat::XBGR;
}

constexpr bool IsDXT(GFXPixelFormat format)
{
    return format >= GFXPixelFormat::DXT1 && format <= GFXPixelFormat::DXT5;
}

constexpr bool IsPVRTC(GFXPixelFormat format)
{
    return format >= GFXPixelFormat::PVRTC2_RGB && format <= GFXPixelFormat::PVRTC4_RGBA;
}

// The bytes that one mip level of this size takes, whole blocks included. Rows have no gaps.
uint64_t GetLevelSize(GFXPixelFormat format, uint32_t width, uint32_t height);

// A side of the given mip level: halved for each level, but never below 1.
constexpr uint32_t GetLevelSide(uint32_t side, uint32_t level)
{
    return level < 32 && side >> level != 0 ? side >> level : 1;
}

// How many of the first `levelCount` mip levels lie wholly within `byteCount` bytes. None follows the 1x1 level.
uint32_t CountCompleteLevels(GFXPixelFormat format, uint32_t width, uint32_t height, uint32_t levelCount,
                             uint64_t byteCount);

// Rearranges the channels of one byte layout into another; source and destination may begin at the same byte.
// RGBX, BGRA and BGRX are not taken as sources, and ARGB to XBGR do not convert to BGRA or BGRX.
bool ConvertPixelFormat(uint32_t width, uint32_t height, std::span<const uint8_t> source, GFXPixelFormat sourceFormat,
                        std::span<uint8_t> destination, GFXPixelFormat destinationFormat);

} // namespace Corvane::EngineCore
