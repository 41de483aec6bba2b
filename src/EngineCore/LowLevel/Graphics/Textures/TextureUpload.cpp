#include "EngineCore/LowLevel/Graphics/Textures/TextureUpload.h"

#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_DXT.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <bit>

namespace Corvane::EngineCore {
namespace {

// What the device stores RGB or RGBA pixels as when it compresses them itself.
GFXPixelFormat GetCompressedFormat(GFXPixelFormat format)
{
    if (format == GFXPixelFormat::RGB)
        return GFXPixelFormat::DXT1;
    return format == GFXPixelFormat::RGBA ? GFXPixelFormat::DXT5 : format;
}

} // namespace

GFXPixelFormat GetPreferredFormat(const GFXDeviceCapabilities& capabilities, GFXPixelFormat format)
{
    if (format == GFXPixelFormat::RGB)
        return capabilities.preferredRGBFormat;
    return format == GFXPixelFormat::RGBA ? capabilities.preferredRGBAFormat : format;
}

bool TextureUpload::Prepare(const GFXDeviceCapabilities& capabilities, const ImageView& image, uint8_t levelCount,
                            bool compress)
{
    m_image = image;
    m_description = {image.format, uint16_t(image.width), uint16_t(image.height), 1, {}, image.format};
    if (image.pixels.empty())
        return true;
    if (!image.IsComplete())
        return false;

    const bool isPowerOfTwo = std::has_single_bit(image.width) && std::has_single_bit(image.height);
    uint32_t levels = isPowerOfTwo && capabilities.mipmapping ? std::bit_width(std::max(image.width, image.height)) : 1;
    if (levelCount != 0)
        levels = std::min<uint32_t>(levels, levelCount);

    if (IsDXT(image.format) && !capabilities.s3tcTextures && !Replace(ImageUtils::DecodeDXT(image)))
        return false;

    if (compress && isPowerOfTwo && capabilities.s3tcTextures && capabilities.compressUploads) {
        m_description.format = GetCompressedFormat(m_image.format);
    } else {
        m_description.format = GetPreferredFormat(capabilities, m_image.format);
        if (m_description.format != m_image.format && !Replace(ImageUtils::Convert(m_image, m_description.format)))
            return false;
    }

    if (levels > 1 && IsByteLayout(m_image.format) && !ComputeMipLevels(levels))
        return false;

    m_description.levelCount =
        uint8_t(CountCompleteLevels(m_image.format, image.width, image.height, levels, m_image.pixels.size()));
    m_description.pixels = m_image.pixels;
    m_description.pixelsFormat = m_image.format;
    return true;
}

bool TextureUpload::Replace(std::optional<Image> image)
{
    if (!image)
        return false;
    m_storage = std::move(image->pixels);
    m_image.format = image->format;
    m_image.pixels = m_storage;
    return true;
}

bool TextureUpload::ComputeMipLevels(uint32_t levelCount)
{
    const auto widthOf = [&](uint32_t level) { return GetLevelSide(m_image.width, level); };
    const auto heightOf = [&](uint32_t level) { return GetLevelSide(m_image.height, level); };
    const auto sizeOf = [&](uint32_t level) { return GetLevelSize(m_image.format, widthOf(level), heightOf(level)); };

    uint64_t chainSize = 0;
    for (uint32_t level = 0; level < levelCount; ++level)
        chainSize += sizeOf(level);

    ImageBytes chain;
    if (!chain.Resize(chainSize)) {
        Log::WarningF(LogCategory::None, "Could not allocate memory for texture (%dx%d)", int(m_image.width),
                      int(m_image.height));
        return false;
    }

    std::span<uint8_t> rest = chain;
    std::ranges::copy(m_image.pixels.first(sizeOf(0)), rest.begin());
    for (uint32_t level = 1; level < levelCount; ++level) {
        const ImageView previous{widthOf(level - 1), heightOf(level - 1), m_image.format, rest};
        rest = rest.subspan(sizeOf(level - 1));
        ImageUtils::Resize(previous, widthOf(level), heightOf(level), rest);
    }
    m_storage = std::move(chain);
    m_image.pixels = m_storage;
    return true;
}

} // namespace Corvane::EngineCore
