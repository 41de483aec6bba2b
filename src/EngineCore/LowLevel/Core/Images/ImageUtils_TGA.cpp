#include "EngineCore/LowLevel/Core/Images/ImageUtils_TGA.h"

#include "EngineCore/LowLevel/Core/Images/BlueFirstImage.h"
#include "EngineCore/LowLevel/Core/Images/LittleEndian.h"

#include <algorithm>
#include <array>

namespace Corvane::EngineCore::ImageUtils {
namespace {

enum Field : size_t {
    kIdLengthField = 0,
    kColorMapTypeField = 1,
    kImageTypeField = 2,
    kOriginXField = 8,
    kOriginYField = 10,
    kWidthField = 12,
    kHeightField = 14,
    kBitsPerPixelField = 16,
    kDescriptorField = 17,
};

constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTopRowFirstBit = 0x20;
constexpr uint8_t kRunPacketBit = 0x80;
constexpr size_t kMaxPacketPixels = 128;

// Packets run on across the ends of rows; the last one may overshoot the image.
bool Unpack(std::span<const uint8_t> packets, size_t pixelSize, std::span<uint8_t> pixels)
{
    while (!pixels.empty()) {
        if (packets.empty())
            return false;

        const bool isRun = packets[0] & kRunPacketBit;
        const size_t produced = std::min((packets[0] % kMaxPacketPixels + 1) * pixelSize, pixels.size());
        const size_t stored = isRun ? pixelSize : produced;
        if (packets.size() <= stored)
            return false;

        for (size_t offset = 0; offset < produced; offset += stored)
            std::copy_n(&packets[1], stored, &pixels[offset]);
        packets = packets.subspan(1 + stored);
        pixels = pixels.subspan(produced);
    }
    return true;
}

void PackRow(std::span<const uint8_t> row, size_t pixelSize, Buffer& file)
{
    const size_t width = row.size() / pixelSize;
    const auto equalsNext = [&](size_t x) {
        return x + 1 < width && std::memcmp(&row[x * pixelSize], &row[(x + 1) * pixelSize], pixelSize) == 0;
    };

    for (size_t x = 0, count = 0; x < width; x += count) {
        const bool isRun = equalsNext(x);
        const size_t most = std::min(kMaxPacketPixels, width - x);
        count = 1;
        while (count < most && (isRun ? equalsNext(x + count - 1) : !equalsNext(x + count)))
            ++count;

        const uint8_t packet = uint8_t((isRun ? kRunPacketBit : 0) | (count - 1));
        file.AddData(1, &packet);
        file.AddData(row.subspan(x * pixelSize, (isRun ? 1 : count) * pixelSize));
    }
}

} // namespace

std::optional<TGAHeader> ReadTGAHeader(std::span<const uint8_t> file)
{
    if (file.size() < kHeaderSize)
        return std::nullopt;
    return TGAHeader{
        .idLength = file[kIdLengthField],
        .colorMapType = file[kColorMapTypeField],
        .imageType = TGACompression(file[kImageTypeField]),
        .originX = ReadField<uint16_t>(file, kOriginXField),
        .originY = ReadField<uint16_t>(file, kOriginYField),
        .width = ReadField<uint16_t>(file, kWidthField),
        .height = ReadField<uint16_t>(file, kHeightField),
        .bitsPerPixel = file[kBitsPerPixelField],
        .topRowFirst = (file[kDescriptorField] & kTopRowFirstBit) != 0,
    };
}

std::optional<ImageInfo> GetTGAInfo(std::span<const uint8_t> file)
{
    const std::optional<TGAHeader> header = ReadTGAHeader(file);
    if (!header)
        return std::nullopt;

    ImageInfo info{header->width, header->height, header->bitsPerPixel / 8u};
    if (header->HasKnownPixels())
        info.format = info.bytesPerPixel == 3 ? GFXPixelFormat::BGR : GFXPixelFormat::BGRA;
    return info;
}

std::optional<Image> DecodeTGA(std::span<const uint8_t> file)
{
    const std::optional<TGAHeader> header = ReadTGAHeader(file);
    if (!header || !header->HasKnownType() || !header->HasKnownPixels() || file.size() < kHeaderSize + header->idLength)
        return std::nullopt;

    const std::span<const uint8_t> data = file.subspan(kHeaderSize + header->idLength);
    const size_t pixelSize = header->bitsPerPixel / 8;
    const bool isPacked = header->imageType == TGACompression::RunLength;
    const size_t mostPixels = isPacked ? data.size() / (1 + pixelSize) * kMaxPacketPixels : data.size() / pixelSize;
    if (size_t(header->width) * header->height > mostPixels)
        return std::nullopt;

    std::optional<Image> image =
        Image::Allocate(header->width, header->height, pixelSize == 3 ? GFXPixelFormat::RGB : GFXPixelFormat::RGBA);
    if (!image)
        return std::nullopt;

    if (!isPacked)
        std::copy_n(data.begin(), image->pixels.GetCount(), image->pixels.begin());
    else if (!Unpack(data, pixelSize, image->pixels))
        return std::nullopt;

    SwapRedAndBlue(*image);
    if (header->topRowFirst)
        Flip(*image, FlipAxis::Vertical);
    return image;
}

std::optional<Buffer> EncodeTGA(const ImageView& source, TGACompression compression)
{
    const BlueFirstImage converted(source);
    const ImageView& image = converted.GetView();
    const size_t packetsPerRow = (image.width + kMaxPacketPixels - 1) / kMaxPacketPixels;
    const uint64_t worstSize = kHeaderSize + uint64_t(image.GetRowSize() + packetsPerRow) * image.height;

    // With the worst case reserved, nothing below can fail.
    Buffer file;
    if (!image.IsComplete() || worstSize > UINT32_MAX || !file.Reserve(uint32_t(worstSize)))
        return std::nullopt;

    const size_t pixelSize = GetBytesPerPixel(image.format);
    std::array<uint8_t, kHeaderSize> header{};
    header[kImageTypeField] = uint8_t(compression);
    WriteField(header, kWidthField, uint16_t(image.width));
    WriteField(header, kHeightField, uint16_t(image.height));
    header[kBitsPerPixelField] = uint8_t(pixelSize * 8);
    file.AddData(header);

    for (uint32_t y = 0; y < image.height; ++y) {
        if (compression == TGACompression::RunLength)
            PackRow(image.GetRow(y), pixelSize, file);
        else
            file.AddData(image.GetRow(y));
    }
    return file;
}

} // namespace Corvane::EngineCore::ImageUtils
