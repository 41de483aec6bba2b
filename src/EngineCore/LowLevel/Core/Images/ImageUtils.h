// Scaling, mirroring and turning of uncompressed images, and the choice of an encoder by file extension.
// Each file format has a header of its own beside this one. Any thread may call these functions.
#pragma once

#include "EngineCore/LowLevel/Core/Images/Image.h"

#include <string_view>

namespace Corvane::EngineCore {
class Buffer;
}

namespace Corvane::EngineCore::ImageUtils {

// Every destination byte is the mean of four source bytes; an exact halving averages 2x2 blocks.
// `sourceRowLength`, in pixels, lets the source be the left part of a wider image.
void Resize(const ImageView& source, uint32_t width, uint32_t height, std::span<uint8_t> destination,
            uint32_t sourceRowLength = 0);
std::optional<Image> Resize(const ImageView& source, uint32_t width, uint32_t height);

// Stretches each side up to the next power of two; an image that has such sides is handed back as it is.
std::optional<Image> StretchToPowersOfTwo(Image image);

// A copy in another byte layout.
std::optional<Image> Convert(const ImageView& source, GFXPixelFormat format);

// Exchanges the first and third byte of every pixel; the image's format stays.
void SwapRedAndBlue(Image& image);

enum class FlipAxis { Horizontal, Vertical };
void Flip(Image& image, FlipAxis axis);

// As seen when row 0 is the bottom row.
enum class Turn { Clockwise, CounterClockwise };
std::optional<Image> Rotate90(const ImageView& source, Turn turn);

// A BMP file of 24 or 32 bits a pixel. Row 0 is the bottom row.
std::optional<Buffer> EncodeBMP(const ImageView& image);

// "bmp", "jpg" (at quality 90) or "tga" (run-length coded), in lower case. Row 0 is the bottom row.
std::optional<Buffer> Encode(const ImageView& image, std::string_view extension);

} // namespace Corvane::EngineCore::ImageUtils
