#include "EngineCore/LowLevel/Graphics/Textures/Screenshot.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXPixelBuffer.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint32_t kExtensionLength = 3;

// A positive screen rotation draws the picture turned clockwise.
std::optional<Image> TurnUpright(std::optional<Image> image, int screenRotation)
{
    using enum ImageUtils::Turn;

    const int quarterTurns = screenRotation == 0 ? 0 : std::abs(screenRotation) == 180 ? 2 : 1;
    for (int turn = 0; turn < quarterTurns && image; ++turn)
        image = ImageUtils::Rotate90(*image, screenRotation > 0 ? CounterClockwise : Clockwise);
    return image;
}

} // namespace

std::optional<Image> CaptureScreen(uint16_t width, uint16_t height)
{
    const GFXContext& context = GFXContext::Get();
    GFXRenderTarget* target = context.mainRenderTarget;
    const GFXDevice* device = context.device;
    if (!target || !device)
        return std::nullopt;

    const uint16_t screenWidth = target->GetWidth();
    const uint16_t screenHeight = target->GetHeight();
    const Ref<GFXPixelBuffer> buffer =
        GFXPixelBuffer::Create(uint32_t{screenWidth} * screenHeight, GFXPixelBufferFormat::RGBA);
    if (!buffer || !target->ReadPixels(buffer, 0, 0, screenWidth, screenHeight))
        return std::nullopt;

    const ImageView frame{screenWidth, screenHeight, buffer->GetPixelFormat(), buffer->GetData()};
    const bool isResized = width != 0 && height != 0 && width != screenWidth && height != screenHeight;
    return TurnUpright(isResized ? ImageUtils::Resize(frame, width, height) : ImageUtils::Convert(frame, frame.format),
                       device->GetOptions().screenRotation);
}

String GetImageExtension(const String& name)
{
    const uint32_t length = name.GetCharCount();
    if (length <= kExtensionLength || name[length - kExtensionLength - 1] != '.')
        return {};

    String extension = name.Mid(length - kExtensionLength, kExtensionLength);
    extension.ToLower();
    return extension;
}

bool SaveImageToTexture(const ImageView& image, const String& name)
{
    const String fileName = GetImageExtension(name).IsEmpty() ? name + ".tga" : name;
    const std::optional<Buffer> bytes = ImageUtils::Encode(image, GetImageExtension(fileName));
    if (!bytes || !GFXContext::Get().receiveCacheFile(fileName, *bytes))
        return false;

    const String textureName = fileName.Left(fileName.GetCharCount() - kExtensionLength - 1);
    if (const Ref<GFXTexture> texture = Resource::GetFactory().FindResource<GFXTexture>(textureName))
        (void)texture->Reload(); // the file is saved; a texture that fails to reload keeps its old pixels
    return true;
}

} // namespace Corvane::EngineCore
