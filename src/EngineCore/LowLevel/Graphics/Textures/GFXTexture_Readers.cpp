#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Images/ImageFileInfo.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_DXT.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_JPG.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_PVR.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_TGA.h"
#include "EngineCore/LowLevel/Core/Images/JPGDecompressor.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <bit>

namespace Corvane::EngineCore {
namespace {

using namespace ImageUtils;

constexpr uint32_t kSmallestSafeDDSSide = 8;

// Empty when the file cannot be opened, and the file's bytes for as long as it stays open.
std::span<const uint8_t> Open(File& file, const String& path)
{
    if (path.IsEmpty() || !file.OpenForLoad(path))
        return {};
    return file.GetBuffer().GetBytes();
}

bool DeviceHas(bool GFXDeviceCapabilities::*capability)
{
    const GFXDevice* device = GFXContext::Get().device;
    return device && device->GetCapabilities().*capability;
}

// The sizes come from a file, and may be beyond what Create's parameters hold.
bool CreateStatic(GFXTexture& texture, const ImageView& image, uint32_t levelCount, bool compress)
{
    return image.IsComplete() &&
           texture.Create(image.format, GFXTextureUsage::Static, uint16_t(image.width), uint16_t(image.height),
                          image.pixels, uint8_t(std::min<uint32_t>(levelCount, UINT8_MAX)), compress);
}

std::optional<DDSHeader> OpenDDS(File& file, const String& path, DDSHeader::Container container)
{
    const std::optional<DDSHeader> header = ReadDDSHeader(Open(file, path));
    if (!header)
        return std::nullopt;

    if (header->container != container) {
        WarnOfInvalidFile(path, container == DDSHeader::Container::DDS ? "dds" : "ddz");
        return std::nullopt;
    }
    if (header->info.format == GFXPixelFormat::None) {
        Log::WarningF(LogCategory::LoadSave,
                      "The file \"%s\" doesn't appear to be R8G8B8, A8R8G8B8, DXT1, DXT3, or DXT5 !", path.CStr());
        return std::nullopt;
    }
    return header;
}

bool CreateFromDDS(GFXTexture& texture, const ImageInfo& info, std::span<const uint8_t> data)
{
    const uint32_t levelCount = CountCompleteLevels(info.format, info.width, info.height, info.levelCount, data.size());
    if (IsDXT(info.format))
        return CreateStatic(texture, {info.width, info.height, info.format, data}, levelCount, false);

    const std::optional<Image> image = DecodeDDS(info, data);
    return image && CreateStatic(texture, *image, levelCount, false);
}

// PVR and ETC files share their container, and both go to the device as they are.
struct BlockFileKind {
    const char* extension;
    const char* compression;
    bool GFXDeviceCapabilities::*capability;
    bool (*accepts)(GFXPixelFormat);
};

constexpr BlockFileKind kPVRFile{"pvr", "PVRTC2 or PVRTC4", &GFXDeviceCapabilities::pvrtcTextures, IsPVRTC};
constexpr BlockFileKind kETCFile{"etc", "ETC1", &GFXDeviceCapabilities::etc1Textures,
                                 [](GFXPixelFormat format) { return format == GFXPixelFormat::ETC1; }};

bool LoadBlockFile(GFXTexture& texture, const String& path, const BlockFileKind& kind)
{
    if (!DeviceHas(kind.capability))
        return false;

    File file;
    const std::optional<PVRHeader> header = ReadPVRHeader(Open(file, path));
    if (!header)
        return false;

    if (!header->hasMagic) {
        WarnOfInvalidFile(path, kind.extension);
        return false;
    }
    if (!kind.accepts(header->format)) {
        Log::WarningF(LogCategory::LoadSave, "The file \"%s\" doesn't appear to be compressed using %s !", path.CStr(),
                      kind.compression);
        return false;
    }
    const uint32_t levelCount = std::min(header->extraLevelCount, UINT32_MAX - 1) + 1;
    return CreateStatic(texture, {header->width, header->height, header->format, header->data}, levelCount, true);
}

bool CheckTGAHeader(const std::optional<TGAHeader>& header, const char* path)
{
    constexpr LogCategory kCategory = LogCategory::LoadSave;
    if (!header) {
        Log::WarningF(kCategory, "Invalid size image file : '%s'", path);
        return false;
    }
    if (!header->HasKnownType()) {
        Log::WarningF(kCategory, "Unknown TGA image format (%d) : '%s'", int(header->imageType), path);
        return false;
    }
    if (!header->HasKnownPixels()) {
        Log::WarningF(kCategory, "Unknown TGA image format (%d/%d) : '%s'", header->colorMapType, header->bitsPerPixel,
                      path);
        return false;
    }
    if (header->originX != 0 || header->originY != 0)
        Log::WarningF(kCategory, "TGA internal offset not supported, image wil be incorrect : '%s'", path);
    if (!std::has_single_bit(header->width) || !std::has_single_bit(header->height))
        Log::WarningF(kCategory, "Bad texture size (%dx%d) : '%s'", header->width, header->height, path);
    return true;
}

} // namespace

bool GFXTexture::LoadDDS(const String& path)
{
    File file;
    const std::optional<DDSHeader> header = OpenDDS(file, path, DDSHeader::Container::DDS);
    if (!header)
        return false;

    if (std::min(header->info.width, header->info.height) < kSmallestSafeDDSSide) {
        Log::WarningF(LogCategory::LoadSave,
                      "The file \"%s\" has a width and/or height smaller than 8, this may crash on some systems",
                      path.CStr());
    }
    return CreateFromDDS(*this, header->info, header->data);
}

bool GFXTexture::LoadDDZ(const String& path)
{
    File file;
    const std::optional<DDSHeader> header = OpenDDS(file, path, DDSHeader::Container::DDZ);
    const std::optional<Buffer> data = header ? InflateDDZ(*header) : std::nullopt;
    return data && CreateFromDDS(*this, header->info, data->GetBytes());
}

bool GFXTexture::LoadPVR(const String& path)
{
    return LoadBlockFile(*this, path, kPVRFile);
}

bool GFXTexture::LoadETC(const String& path)
{
    return LoadBlockFile(*this, path, kETCFile);
}

bool GFXTexture::LoadTGA(const String& path)
{
    File file;
    const std::span<const uint8_t> bytes = Open(file, path);
    if (!file.IsOpen() || !CheckTGAHeader(ReadTGAHeader(bytes), path.CStr()))
        return false;

    std::optional<Image> image = DecodeTGA(bytes);
    if (image)
        image = StretchToPowersOfTwo(std::move(*image));
    return image && CreateStatic(*this, *image, kFullMipChain, true);
}

bool GFXTexture::LoadJPG(const String& path)
{
    File file;
    const std::span<const uint8_t> bytes = Open(file, path);
    if (bytes.empty() || !GetJPGInfo(bytes))
        return false;

    m_pendingDecoder = MakeOwned<JPGDecompressor>(MemoryTag::General, Buffer(bytes));
    if (!m_pendingDecoder)
        return false;

    if (m_pendingDecoder->Start()) {
        GetFactory().AddPending(*this);
        return true;
    }
    m_pendingDecoder->Run();
    return CanBeReleased();
}

bool GFXTexture::CanBeReleased()
{
    if (!m_pendingDecoder)
        return true;
    if (m_pendingDecoder->IsRunning())
        return false;

    const Owned<JPGDecompressor> decoder = std::move(m_pendingDecoder);
    if (!decoder->GetImage() || !CreateStatic(*this, *decoder->GetImage(), kFullMipChain, true))
        WarnOfFailedLoad();
    return true;
}

} // namespace Corvane::EngineCore
