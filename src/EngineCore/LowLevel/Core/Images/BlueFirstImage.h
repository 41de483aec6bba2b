// An image in the channel order of BMP and TGA files, copied only when it is not in that order already.
#pragma once

#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"

namespace Corvane::EngineCore::ImageUtils {

class BlueFirstImage {
public:
    explicit BlueFirstImage(const ImageView& image)
    {
        const GFXPixelFormat format = GetBytesPerPixel(image.format) == 3 ? GFXPixelFormat::BGR : GFXPixelFormat::BGRA;
        if (image.format == format)
            m_view = image;
        else if ((m_copy = Convert(image, format)))
            m_view = *m_copy;
    }

    // Not complete when the image could not be converted.
    const ImageView& GetView() const { return m_view; }

private:
    std::optional<Image> m_copy;
    ImageView m_view;
};

} // namespace Corvane::EngineCore::ImageUtils
