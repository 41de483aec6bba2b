#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/BlueFirstImage.h"
#include "EngineCore/LowLevel/Core/Images/LittleEndian.h"

#include <algorithm>

namespace Corvane::EngineCore::ImageUtils {
namespace {

constexpr uint32_t kFileHeaderSize = 14;
constexpr uint32_t kInfoHeaderSize = 40;
constexpr uint32_t kPixelsOffset = kFileHeaderSize + kInfoHeaderSize;

enum Field : size_t {
    kFileSizeField = 2,
    kPixelsOffsetField = 10,
    kInfoHeaderSizeField = 14,
    kWidthField = 18,
    kHeightField = 22,
    kPlanesField = 26,
    kBitsPerPixelField = 28,
    kImageSizeField = 34,
};

} // namespace

std::optional<Buffer> EncodeBMP(const ImageView& source)
{
    const BlueFirstImage converted(source);
    const ImageView& image = converted.GetView();
    const size_t paddedRowSize = (image.GetRowSize() + 3) / 4 * 4;
    const uint64_t fileSize = kPixelsOffset + uint64_t(paddedRowSize) * image.height;

    Buffer file;
    if (!image.IsComplete() || fileSize > UINT32_MAX || !file.AddData(uint32_t(fileSize), nullptr))
        return std::nullopt;

    const std::span<uint8_t> bytes = file.GetBytes();
    std::ranges::fill(bytes, 0);
    std::ranges::copy(std::string_view("BM"), bytes.begin());
    WriteField<uint32_t>(bytes, kFileSizeField, file.GetSize());
    WriteField<uint32_t>(bytes, kPixelsOffsetField, kPixelsOffset);
    WriteField<uint32_t>(bytes, kInfoHeaderSizeField, kInfoHeaderSize);
    WriteField<uint32_t>(bytes, kWidthField, image.width);
    WriteField<uint32_t>(bytes, kHeightField, image.height);
    WriteField<uint16_t>(bytes, kPlanesField, 1);
    WriteField<uint16_t>(bytes, kBitsPerPixelField, uint16_t(GetBytesPerPixel(image.format) * 8));
    WriteField<uint32_t>(bytes, kImageSizeField, file.GetSize() - kPixelsOffset);

    for (uint32_t y = 0; y < image.height; ++y)
        std::ranges::copy(image.GetRow(y), &bytes[kPixelsOffset + y * paddedRowSize]);
    return file;
}

} // namespace Corvane::EngineCore::ImageUtils
