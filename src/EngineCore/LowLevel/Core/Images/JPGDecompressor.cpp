#include "EngineCore/LowLevel/Core/Images/JPGDecompressor.h"

#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_JPG.h"

namespace Corvane::EngineCore::ImageUtils {

JPGDecompressor::JPGDecompressor(Buffer file) : m_file(std::move(file))
{
    SetName("JPGDecompressorThread");
}

void JPGDecompressor::Run()
{
    if (std::optional<Image> decoded = DecodeJPG(m_file.GetBytes()))
        m_image = StretchToPowersOfTwo(std::move(*decoded));
}

} // namespace Corvane::EngineCore::ImageUtils
