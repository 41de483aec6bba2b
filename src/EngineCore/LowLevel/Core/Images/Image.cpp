#include "EngineCore/LowLevel/Core/Images/Image.h"

namespace Corvane::EngineCore {
namespace {

bool IsValidSize(uint32_t width, uint32_t height)
{
    return width != 0 && height != 0 && width <= kMaxImageSide && height <= kMaxImageSide;
}

} // namespace

bool ImageView::IsComplete() const
{
    return format != GFXPixelFormat::None && IsValidSize(width, height) &&
           pixels.size() >= GetLevelSize(format, width, height);
}

std::optional<Image> Image::Allocate(uint32_t width, uint32_t height, GFXPixelFormat format)
{
    Image image{width, height, format, {}};
    if (!IsValidSize(width, height) || !image.pixels.Resize(GetLevelSize(format, width, height)))
        return std::nullopt;
    return image;
}

} // namespace Corvane::EngineCore
