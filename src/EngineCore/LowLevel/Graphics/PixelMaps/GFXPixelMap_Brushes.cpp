#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_DXT.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_JPG.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_PVR.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_TGA.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

struct Reader {
    std::string_view extension;
    std::optional<Image> (*decode)(std::span<const uint8_t> file);
};

constexpr Reader kDDZ{"ddz", nullptr};
constexpr Reader kDDS{"dds", ImageUtils::DecodeDDS};
constexpr Reader kPVR{"pvr", ImageUtils::DecodePVR};
constexpr Reader kJPG{"jpg", ImageUtils::DecodeJPG};
constexpr Reader kTGA{"tga", ImageUtils::DecodeTGA};

constexpr Reader kPlayerOrder[] = {kDDZ, kDDS, kPVR, kJPG, kTGA};
constexpr Reader kSourceFirstOrder[] = {kTGA, kJPG, kDDS, kDDZ};

std::span<const Reader> ChooseOrder()
{
    if (FileContext::Get().runMode == RunMode::Player)
        return kPlayerOrder;
    return kSourceFirstOrder;
}

// The first file that opens decides, whether it can be decoded or not.
std::optional<Image> ReadTextureFile(std::string_view name)
{
    for (const Reader& reader : ChooseOrder()) {
        const String path = Resource::GetFactory().BuildPath(Resource::Type::Texture, name, reader.extension);
        File file;
        if (!file.OpenForLoad(path))
            continue;
        if (reader.decode)
            return reader.decode(file.GetBuffer().GetBytes());
        Log::WarningF(LogCategory::None, "Could not open file '%s' : unhandled compression type", path.CStr());
        break;
    }
    return std::nullopt;
}

} // namespace

GFXPixelMap::Brush* GFXPixelMap::CreateBrush(std::string_view name, uint16_t width, uint16_t height)
{
    Pixels pixels;
    if (!pixels.Resize(size_t(width) * height))
        return nullptr;

    m_brushes.AddEmpty(name);
    Brush* brush = m_brushes.Get(name);
    if (brush)
        *brush = {.width = width, .height = height, .pixels = std::move(pixels)};
    return brush;
}

bool GFXPixelMap::CreateBrushFromRectangle(std::string_view name, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2)
{
    if (name.empty() || m_pixels.IsEmpty())
        return false;

    const Rectangle area = ClampRectangle(x1, y1, x2, y2);
    Brush* brush = CreateBrush(name, uint16_t(area.GetWidth()), uint16_t(area.bottom - area.top + 1));
    if (!brush)
        return false;

    Pixel* next = brush->pixels.begin();
    for (int y = area.top; y <= area.bottom; ++y)
        next = std::ranges::copy(GetRun({area.left, y}, area.GetWidth()), next).out;
    return true;
}

bool GFXPixelMap::CreateBrushFromTexture(std::string_view name, std::string_view textureName)
{
    const std::optional<Image> image = ReadTextureFile(textureName);
    Brush* brush = image ? CreateBrush(name, uint16_t(image->width), uint16_t(image->height)) : nullptr;
    if (!brush)
        return false;

    // The decoders give RGB or RGBA.
    const uint32_t channelCount = GetBytesPerPixel(image->format);
    const uint8_t* source = image->pixels.GetData();
    for (Pixel& pixel : brush->pixels) {
        pixel = {source[0], source[1], source[2], channelCount == sizeof(Pixel) ? source[3] : uint8_t(255)};
        source += channelCount;
    }
    return true;
}

GFXPixelMap::Brush* GFXPixelMap::SetBrushOrigin(std::string_view name, uint16_t x, uint16_t y)
{
    Brush* brush = m_brushes.Get(name);
    if (brush && !brush->pixels.IsEmpty()) {
        brush->originX = std::min<uint16_t>(x, brush->width - 1);
        brush->originY = std::min<uint16_t>(y, brush->height - 1);
    }
    return brush;
}

const GFXPixelMap::Brush* GFXPixelMap::FindBrush(const Paint& paint) const
{
    const Brush* brush = paint.brush.IsEmpty() ? nullptr : GetBrush(paint.brush);
    return brush && !brush->pixels.IsEmpty() ? brush : nullptr;
}

} // namespace Corvane::EngineCore
