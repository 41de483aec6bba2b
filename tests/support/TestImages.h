// Pictures for tests, and ImageMagick as the independent writer and reader of image files.
#pragma once

#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "support/ByteBuilder.h"

namespace Corvane::Testing {

// Eight bits a channel, top row first, as image programs have it.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 3; // RGB or RGBA
    Bytes pixels;

    // Every channel changes smoothly and in a direction of its own, so that no flip or swap goes unnoticed.
    static Picture Gradient(uint32_t width, uint32_t height, uint32_t channels);
    // Rows in the image's own order.
    static Picture From(const EngineCore::ImageView& image);

    Picture UpsideDown() const;
    EngineCore::ImageView View() const;
};

// The largest difference of any channel; 256 when the shapes differ.
int Distance(const Picture& a, const Picture& b);

// Runs `convert` with the options. The format is a file extension.
Bytes MagickEncode(const Picture& picture, const std::string& format, const std::string& options = "");
Picture MagickDecode(std::span<const uint8_t> file, const std::string& format, uint32_t channels);

// The header of a PVR or ETC file, followed by the data.
Bytes MakePVRFile(uint32_t width, uint32_t height, uint32_t pixelType, bool hasAlpha, std::span<const uint8_t> data,
                  uint32_t extraLevelCount = 0);

} // namespace Corvane::Testing
