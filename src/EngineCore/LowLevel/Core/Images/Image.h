// Images in main memory, as the codecs take and give them. Rows follow each other without gaps.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Images/GFXPixelFormat.h"

#include <optional>

namespace Corvane::EngineCore {

// No texture is larger, so no file needs to be.
inline constexpr uint32_t kMaxImageSide = 0xFFFF;

using ImageBytes = Array<uint8_t, MemoryTag::Textures>;

// Pixels that belong to someone else.
struct ImageView {
    uint32_t width = 0;
    uint32_t height = 0;
    GFXPixelFormat format = GFXPixelFormat::None;
    std::span<const uint8_t> pixels;

    // Not empty, within the size limit, and with all its pixels there.
    bool IsComplete() const;
    size_t GetRowSize() const { return size_t(width) * GetBytesPerPixel(format); }
    std::span<const uint8_t> GetRow(uint32_t row) const { return pixels.subspan(row * GetRowSize(), GetRowSize()); }
};

struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    GFXPixelFormat format = GFXPixelFormat::None;
    ImageBytes pixels;

    // Nothing for an empty or oversized image, and when memory runs out.
    static std::optional<Image> Allocate(uint32_t width, uint32_t height, GFXPixelFormat format);

    operator ImageView() const { return {width, height, format, pixels}; }
};

// What the header of an image file says.
struct ImageInfo {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bytesPerPixel = 0; // once decoded
    uint32_t levelCount = 1;
    GFXPixelFormat format = GFXPixelFormat::None; // as stored; None when the engine has no such format
};

} // namespace Corvane::EngineCore
