#include "EngineCore/LowLevel/Core/Images/ImageUtils_PVR.h"

#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Core/Images/LittleEndian.h"

#include <algorithm>

namespace Corvane::EngineCore::ImageUtils {
namespace {

enum Field : size_t {
    kHeightField = 4,
    kWidthField = 8,
    kExtraLevelCountField = 12,
    kPixelTypeField = 16,
    kDataSizeField = 20,
    kAlphaMaskField = 40,
    kMagicField = 44,
};

// Each PVRTC type goes by two numbers.
enum PixelType : uint8_t { kPVRTC2 = 12, kPVRTC4 = 13, kPVRTC2Alias = 24, kPVRTC4Alias = 25, kETC1 = 54 };

constexpr size_t kHeaderSize = 52;

GFXPixelFormat GetFormat(uint8_t pixelType, bool hasAlpha)
{
    switch (pixelType) {
    case kPVRTC2:
    case kPVRTC2Alias: return hasAlpha ? GFXPixelFormat::PVRTC2_RGBA : GFXPixelFormat::PVRTC2_RGB;
    case kPVRTC4:
    case kPVRTC4Alias: return hasAlpha ? GFXPixelFormat::PVRTC4_RGBA : GFXPixelFormat::PVRTC4_RGB;
    case kETC1: return GFXPixelFormat::ETC1;
    default: return GFXPixelFormat::None;
    }
}

} // namespace

std::optional<PVRHeader> ReadPVRHeader(std::span<const uint8_t> file)
{
    if (file.size() < kHeaderSize)
        return std::nullopt;

    const bool hasAlpha = ReadField<uint32_t>(file, kAlphaMaskField) != 0;
    const size_t dataSize = std::min<size_t>(ReadField<uint32_t>(file, kDataSizeField), file.size() - kHeaderSize);
    return PVRHeader{
        .hasMagic = HasTag(file, kMagicField, "PVR!"),
        .width = ReadField<uint32_t>(file, kWidthField),
        .height = ReadField<uint32_t>(file, kHeightField),
        .extraLevelCount = ReadField<uint32_t>(file, kExtraLevelCountField),
        .format = GetFormat(file[kPixelTypeField], hasAlpha),
        .hasAlpha = hasAlpha,
        .data = file.subspan(kHeaderSize, dataSize),
    };
}

std::optional<ImageInfo> GetPVRInfo(std::span<const uint8_t> file)
{
    const std::optional<PVRHeader> header = ReadPVRHeader(file);
    if (!header)
        return std::nullopt;
    return ImageInfo{header->width, header->height, header->hasAlpha ? 4u : 3u, std::max(header->extraLevelCount, 1u),
                     header->format};
}

std::optional<Image> DecodePVR(std::span<const uint8_t> file)
{
    const std::optional<PVRHeader> header = ReadPVRHeader(file);
    if (!header)
        return std::nullopt;

    std::optional<Image> image =
        DecompressPVRTC({header->width, header->height, header->format, file.subspan(kHeaderSize)});
    if (image && !header->hasAlpha)
        return Convert(*image, GFXPixelFormat::RGB);
    return image;
}

} // namespace Corvane::EngineCore::ImageUtils
