// True-colour TGA files, raw or run-length coded. Row 0 of an image is the bottom row of the picture.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/Image.h"

namespace Corvane::EngineCore::ImageUtils {

// The values are the file's image types.
enum class TGACompression : uint8_t { None = 2, RunLength = 10 };

struct TGAHeader {
    uint8_t idLength = 0;
    uint8_t colorMapType = 0;
    TGACompression imageType = TGACompression::None;
    uint16_t originX = 0;
    uint16_t originY = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t bitsPerPixel = 0;
    bool topRowFirst = false;

    bool HasKnownType() const { return imageType == TGACompression::None || imageType == TGACompression::RunLength; }
    bool HasKnownPixels() const { return colorMapType == 0 && (bitsPerPixel == 24 || bitsPerPixel == 32); }
};

// Both fail only when the file is shorter than a header.
std::optional<TGAHeader> ReadTGAHeader(std::span<const uint8_t> file);
std::optional<ImageInfo> GetTGAInfo(std::span<const uint8_t> file);

// RGB or RGBA. A file that ends before its last pixel is refused.
std::optional<Image> DecodeTGA(std::span<const uint8_t> file);

// BGR and BGRA pixels are written as they are, other byte layouts are converted.
std::optional<Buffer> EncodeTGA(const ImageView& image, TGACompression compression);

} // namespace Corvane::EngineCore::ImageUtils
