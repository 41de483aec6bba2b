#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace Corvane::Testing {
namespace {

std::string RawFormat(uint32_t channels)
{
    return channels == 4 ? "rgba:" : "rgb:";
}

void Run(const std::string& command)
{
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
}

} // namespace

Bitmap Bitmap::Gradient(uint32_t width, uint32_t height, uint32_t channels)
{
    Bitmap picture{width, height, channels, {}};
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t across = x * 200 / width;
            const uint32_t down = y * 200 / height;
            const uint32_t pixel[] = {20 + across, 40 + down, 250 - (across + down) / 2, 255 - down};
            picture.pixels.insert(picture.pixels.end(), pixel, pixel + channels);
        }
    }
    return picture;
}

Bitmap Bitmap::From(const EngineCore::ImageView& image)
{
    return {image.width, image.height, GetBytesPerPixel(image.format), Bytes(image.pixels.begin(), image.pixels.end())};
}

Bitmap Bitmap::UpsideDown() const
{
    Bitmap flipped{width, height, channels, {}};
    for (uint32_t row = height; row-- > 0;) {
        const auto begin = pixels.begin() + row * width * channels;
        flipped.pixels.insert(flipped.pixels.end(), begin, begin + width * channels);
    }
    return flipped;
}

EngineCore::ImageView Bitmap::View() const
{
    return {width, height, channels == 4 ? EngineCore::GFXPixelFormat::RGBA : EngineCore::GFXPixelFormat::RGB, pixels};
}

int Distance(const Bitmap& a, const Bitmap& b)
{
    if (a.width != b.width || a.height != b.height || a.pixels.size() != b.pixels.size() || a.pixels.empty())
        return 256;

    int distance = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
        distance = std::max(distance, std::abs(a.pixels[i] - b.pixels[i]));
    return distance;
}

Bytes MagickEncode(const Bitmap& picture, const std::string& format, const std::string& options)
{
    const TemporaryFolder folder;
    const std::string output = folder / ("image." + format);
    WriteBytes(folder / "raw", picture.pixels);
    Run("convert -depth 8 -size " + std::to_string(picture.width) + "x" + std::to_string(picture.height) + " " +
        RawFormat(picture.channels) + folder / "raw" + " " + options + " " + output);
    return ReadBytes(output);
}

Bitmap MagickDecode(std::span<const uint8_t> file, const std::string& format, uint32_t channels)
{
    const TemporaryFolder folder;
    const std::string input = folder / ("image." + format);
    WriteBytes(input, file);
    Run("convert " + input + " -auto-orient -depth 8 -write " + RawFormat(channels) + folder / "raw" +
        " -format '%w %h' info:" + folder / "size");

    Bitmap picture{0, 0, channels, ReadBytes(folder / "raw")};
    std::istringstream(ReadText(folder / "size")) >> picture.width >> picture.height;
    return picture;
}

Bytes MakePVRFile(uint32_t width, uint32_t height, uint32_t pixelType, bool hasAlpha, std::span<const uint8_t> data,
                  uint32_t extraLevelCount)
{
    ByteBuilder file;
    file.U32(52, height, width, extraLevelCount, pixelType, data.size()).Fill(16).U32(hasAlpha).Text("PVR!").U32(1);
    return file.Raw(data);
}

} // namespace Corvane::Testing
