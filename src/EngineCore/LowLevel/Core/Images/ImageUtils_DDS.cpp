#include "EngineCore/LowLevel/Core/Files/Compression.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_DXT.h"
#include "EngineCore/LowLevel/Core/Images/LittleEndian.h"

#include <algorithm>

namespace Corvane::EngineCore::ImageUtils {
namespace {

enum Field : size_t {
    kHeightField = 12,
    kWidthField = 16,
    kPitchOrLinearSizeField = 20,
    kLevelCountField = 28,
    kPixelFlagsField = 80,
    kFourCCField = 84,
    kBitsPerPixelField = 88,
};

enum PixelFlag : uint32_t { kHasAlpha = 0x1, kHasFourCC = 0x4, kUncompressed = 0x40 };

constexpr size_t kHeaderSize = 128;

GFXPixelFormat ReadFormat(std::span<const uint8_t> file)
{
    using enum GFXPixelFormat;

    const auto flags = ReadField<uint32_t>(file, kPixelFlagsField);
    if (flags & kUncompressed) {
        const GFXPixelFormat format = flags & kHasAlpha ? BGRA : BGR;
        return ReadField<uint32_t>(file, kBitsPerPixelField) == GetBytesPerPixel(format) * 8 ? format : None;
    }
    if (flags & kHasFourCC) {
        for (const auto& [tag, format] : {std::pair{"DXT1", DXT1}, {"DXT3", DXT3}, {"DXT5", DXT5}}) {
            if (HasTag(file, kFourCCField, tag))
                return format;
        }
    }
    return None;
}

} // namespace

std::optional<DDSHeader> ReadDDSHeader(std::span<const uint8_t> file)
{
    if (file.size() < kHeaderSize)
        return std::nullopt;

    DDSHeader header;
    if (HasTag(file, 0, "DDS "))
        header.container = DDSHeader::Container::DDS;
    else if (HasTag(file, 0, "DDZ "))
        header.container = DDSHeader::Container::DDZ;

    header.info.width = ReadField<uint32_t>(file, kWidthField);
    header.info.height = ReadField<uint32_t>(file, kHeightField);
    header.info.levelCount = std::max(ReadField<uint32_t>(file, kLevelCountField), 1u);
    header.info.format = ReadFormat(file);
    if (header.info.format != GFXPixelFormat::None)
        header.info.bytesPerPixel = HasAlphaChannel(header.info.format) ? 4 : 3;
    header.pitchOrLinearSize = ReadField<uint32_t>(file, kPitchOrLinearSizeField);
    header.data = file.subspan(kHeaderSize);
    return header;
}

std::optional<ImageInfo> GetDDSInfo(std::span<const uint8_t> file)
{
    const std::optional<DDSHeader> header = ReadDDSHeader(file);
    if (!header || header->container != DDSHeader::Container::DDS || header->info.format == GFXPixelFormat::None)
        return std::nullopt;
    return header->info;
}

std::optional<ImageInfo> GetDDZInfo(std::span<const uint8_t> file)
{
    if (file.size() < kWidthField + sizeof(uint32_t) || !HasTag(file, 0, "DDZ "))
        return std::nullopt;
    if (const std::optional<DDSHeader> header = ReadDDSHeader(file))
        return header->info;
    ImageInfo info;
    info.width = ReadField<uint32_t>(file, kWidthField);
    info.height = ReadField<uint32_t>(file, kHeightField);
    return info;
}

std::optional<Buffer> InflateDDZ(const DDSHeader& header)
{
    const uint64_t announced = uint64_t(header.pitchOrLinearSize) * (header.info.levelCount > 1 ? 2 : 1);
    Buffer data;
    if (!Decompress(Codec::ZLIB, header.data, uint32_t(std::min<uint64_t>(announced, UINT32_MAX)), data))
        return std::nullopt;
    return data;
}

std::optional<Image> DecodeDDS(std::span<const uint8_t> file)
{
    const std::optional<ImageInfo> info = GetDDSInfo(file);
    return info ? DecodeDDS(*info, file.subspan(kHeaderSize)) : std::nullopt;
}

std::optional<Image> DecodeDDS(const ImageInfo& info, std::span<const uint8_t> data)
{
    const ImageView stored{info.width, info.height, info.format, data};
    if (IsDXT(info.format))
        return DecodeDXT(stored);
    if (!stored.IsComplete())
        return std::nullopt;

    const GFXPixelFormat format = HasAlphaChannel(info.format) ? GFXPixelFormat::RGBA : GFXPixelFormat::RGB;
    std::optional<Image> image = Image::Allocate(info.width, info.height, format);
    if (image) {
        std::copy_n(data.begin(), image->pixels.GetCount(), image->pixels.begin());
        SwapRedAndBlue(*image);
    }
    return image;
}

} // namespace Corvane::EngineCore::ImageUtils
