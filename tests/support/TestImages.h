// Pictures for tests, and ImageMagick as the independent writer and reader of image files.
#pragma once

#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "support/ByteBuilder.h"

namespace Corvane::Testing {

// Eight bits a channel, top row first, as image programs have it.
struct Bitmap {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 3; // RGB or RGBA
    Bytes pixels;

    // Every channel changes smoothly and in a direction of its own, so that no flip or swap goes unnoticed.
    static Bitmap Gradient(uint32_t width, uint32_t height, uint32_t channels);
    // Rows in the image's own order.
    static Bitmap From(const EngineCore::ImageView& image);

    Bitmap UpsideDown() const;
    EngineCore::ImageView View() const;
};

// The largest difference of any channel; 256 when the shapes differ.
int Distance(const Bitmap& a, const Bitmap& b);

// Runs `convert` with the options. The format is a file extension.
Bytes MagickEncode(const Bitmap& picture, const std::string& format, const std::string& options = "");
Bitmap MagickDecode(std::span<const uint8_t> file, const std::string& format, uint32_t channels);

// The header of a PVR or ETC file, followed by the data.
Bytes MakePVRFile(uint32_t width, uint32_t height, uint32_t pixelType, bool hasAlpha, std::span<const uint8_t> data,
                  uint32_t extraLevelCount = 0);

} // namespace Corvane::Testing
