#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_JPG.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_TGA.h"

#include <algorithm>
#include <bit>

namespace Corvane::EngineCore::ImageUtils {
namespace {

constexpr int kSavedJPGQuality = 90;

// The two source rows, or columns, from which one of the destination is taken.
struct Taps {
    size_t first;
    size_t second;
};

struct HalvingAxis {
    Taps operator()(uint32_t index) const { return {2 * size_t(index), 2 * size_t(index) + 1}; }
};

class ScalingAxis {
public:
    ScalingAxis(uint32_t from, uint32_t to) : m_ratio(float(from) / float(to)), m_last(float(from - 1)) {}

    Taps operator()(uint32_t index) const
    {
        const float position = float(index) * m_ratio;
        return {uint32_t(std::min(position, m_last)), uint32_t(std::min(position + 1.0f, m_last))};
    }

private:
    float m_ratio;
    float m_last;
};

template <class Axis>
void Resample(const uint8_t* source, size_t stride, size_t pixelSize, Axis columnTaps, Axis rowTaps, uint32_t width,
              uint32_t height, uint8_t* destination)
{
    for (uint32_t y = 0; y < height; ++y) {
        const Taps rows = rowTaps(y);
        const uint8_t* lower = source + rows.first * stride;
        const uint8_t* upper = source + rows.second * stride;
        for (uint32_t x = 0; x < width; ++x) {
            const Taps columns = columnTaps(x);
            const size_t left = columns.first * pixelSize;
            const size_t right = columns.second * pixelSize;
            for (size_t i = 0; i < pixelSize; ++i)
                *destination++ = uint8_t((lower[left + i] + lower[right + i] + upper[left + i] + upper[right + i]) / 4);
        }
    }
}

} // namespace

void Resize(const ImageView& source, uint32_t width, uint32_t height, std::span<uint8_t> destination,
            uint32_t sourceRowLength)
{
    const size_t pixelSize = GetBytesPerPixel(source.format);
    const size_t stride = std::max(sourceRowLength, source.width) * pixelSize;
    if (source.width == 2 * width && source.height == 2 * height) {
        Resample(source.pixels.data(), stride, pixelSize, HalvingAxis(), HalvingAxis(), width, height,
                 destination.data());
    } else {
        Resample(source.pixels.data(), stride, pixelSize, ScalingAxis(source.width, width),
                 ScalingAxis(source.height, height), width, height, destination.data());
    }
}

std::optional<Image> Resize(const ImageView& source, uint32_t width, uint32_t height)
{
    if (!source.IsComplete() || IsCompressed(source.format))
        return std::nullopt;

    std::optional<Image> resized = Image::Allocate(width, height, source.format);
    if (resized)
        Resize(source, width, height, resized->pixels);
    return resized;
}

std::optional<Image> StretchToPowersOfTwo(Image image)
{
    if (std::has_single_bit(image.width) && std::has_single_bit(image.height))
        return image;
    return Resize(image, std::bit_ceil(image.width), std::bit_ceil(image.height));
}

std::optional<Image> Convert(const ImageView& source, GFXPixelFormat format)
{
    std::optional<Image> copy = Image::Allocate(source.width, source.height, format);
    if (!copy || !ConvertPixelFormat(source.width, source.height, source.pixels, source.format, copy->pixels, format))
        return std::nullopt;
    return copy;
}

void SwapRedAndBlue(Image& image)
{
    const std::span<uint8_t> bytes = image.pixels;
    const size_t pixelSize = GetBytesPerPixel(image.format);
    for (size_t offset = 0; offset < bytes.size(); offset += pixelSize)
        std::swap(bytes[offset], bytes[offset + 2]);
}

void Flip(Image& image, FlipAxis axis)
{
    const size_t pixelSize = GetBytesPerPixel(image.format);
    const size_t rowSize = image.width * pixelSize;
    const auto reverse = [](uint8_t* items, size_t count, size_t itemSize) {
        for (size_t i = 0; i < count / 2; ++i)
            std::swap_ranges(items + i * itemSize, items + (i + 1) * itemSize, items + (count - 1 - i) * itemSize);
    };

    if (axis == FlipAxis::Vertical) {
        reverse(image.pixels.begin(), image.height, rowSize);
        return;
    }
    for (uint32_t y = 0; y < image.height; ++y)
        reverse(image.pixels.begin() + y * rowSize, image.width, pixelSize);
}

std::optional<Image> Rotate90(const ImageView& source, Turn turn)
{
    if (!source.IsComplete())
        return std::nullopt;
    std::optional<Image> turned = Image::Allocate(source.height, source.width, source.format);
    if (!turned)
        return std::nullopt;

    const size_t pixelSize = GetBytesPerPixel(source.format);
    uint8_t* next = turned->pixels.begin();
    for (size_t row = 0; row < turned->height; ++row) {
        for (size_t column = 0; column < turned->width; ++column) {
            const size_t x = turn == Turn::Clockwise ? source.width - 1 - row : row;
            const size_t y = turn == Turn::Clockwise ? column : source.height - 1 - column;
            next = std::copy_n(source.pixels.data() + (y * source.width + x) * pixelSize, pixelSize, next);
        }
    }
    return turned;
}

std::optional<Buffer> Encode(const ImageView& image, std::string_view extension)
{
    if (extension == "bmp")
        return EncodeBMP(image);
    if (extension == "jpg")
        return EncodeJPG(image, kSavedJPGQuality);
    if (extension == "tga")
        return EncodeTGA(image, TGACompression::RunLength);
    return std::nullopt;
}

} // namespace Corvane::EngineCore::ImageUtils
