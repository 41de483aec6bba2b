#include "platform/linux/FrameCapture.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "platform/linux/CommandLine.h"

namespace Corvane::Linux {

using namespace EngineCore;

void FrameCapture::Read(const Surface& surface)
{
    m_size = surface.GetSize();
    m_pixels.resize(size_t(m_size.width) * m_size.height * GetBytesPerPixel(GFXPixelFormat::RGBA));
    surface.ReadPixels(m_pixels.data());
}

bool FrameCapture::Save(const std::filesystem::path& path) const
{
    // A screen shows no alpha, whatever was drawn into it.
    const std::optional<Image> opaque =
        ImageUtils::Convert({m_size.width, m_size.height, GFXPixelFormat::RGBA, m_pixels}, GFXPixelFormat::RGB);
    const std::optional<Buffer> file = opaque ? ImageUtils::Encode(*opaque, GetExtension(path)) : std::nullopt;
    return file && file->SaveToFile(path.c_str());
}

} // namespace Corvane::Linux
