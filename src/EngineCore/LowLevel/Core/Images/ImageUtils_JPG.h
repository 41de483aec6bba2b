// Colour JPEG files. Row 0 of an image is the bottom row of the picture. Any thread may call these functions.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/Image.h"

namespace Corvane::EngineCore::ImageUtils {

// Grey and CMYK files are refused.
std::optional<ImageInfo> GetJPGInfo(std::span<const uint8_t> file);

// RGB. A file that ends in the middle of a scan is refused.
std::optional<Image> DecodeJPG(std::span<const uint8_t> file);

// Alpha is dropped. The quality runs from 0 to 100.
std::optional<Buffer> EncodeJPG(const ImageView& image, int quality);

} // namespace Corvane::EngineCore::ImageUtils
