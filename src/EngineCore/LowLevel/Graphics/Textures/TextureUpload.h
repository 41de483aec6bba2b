// Turns the pixels given for a texture into those that a device takes: decodes what it cannot, converts to the
// layouts that it prefers and computes the mip levels. Pixels that need none of this are passed on without a copy,
// so they must outlive the upload.
#pragma once

#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXBackend.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"

namespace Corvane::EngineCore {

// The device's layout for RGB or RGBA pixels; any other format stays.
GFXPixelFormat GetPreferredFormat(const GFXDeviceCapabilities& capabilities, GFXPixelFormat format);

class TextureUpload {
public:
    // A level count of 0 asks for all levels. False when the pixels are there but do not fill level 0.
    bool Prepare(const GFXDeviceCapabilities& capabilities, const ImageView& image, uint8_t levelCount, bool compress);
    const TextureDescription& GetDescription() const { return m_description; }

private:
    bool Replace(std::optional<Image> image);
    bool ComputeMipLevels(uint32_t levelCount);

    ImageView m_image;
    ImageBytes m_storage;
    TextureDescription m_description;
};

} // namespace Corvane::EngineCore
