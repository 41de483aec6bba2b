#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace Corvane::EngineCore::ImageUtils {
namespace {

using namespace Testing;

// All three channels of a pixel get the same value.
Bitmap Grey(uint32_t width, uint32_t height, const Bytes& values)
{
    Bitmap picture{width, height, 3, {}};
    for (uint8_t value : values)
        picture.pixels.insert(picture.pixels.end(), 3, value);
    return picture;
}

TEST(ImageUtils, ResizeAveragesFourSamples)
{
    const std::pair<Bitmap, Bitmap> cases[] = {
        {Grey(4, 2, {0, 255, 10, 20, 1, 2, 30, 43}), Grey(2, 1, {64, 25})},
        {Grey(3, 1, {10, 30, 200}), Grey(1, 1, {20})},
        {Grey(1, 1, {77}), Grey(2, 2, {77, 77, 77, 77})},
        {Grey(3, 1, {0, 100, 200}), Grey(4, 1, {50, 50, 150, 200})},
        {Grey(1, 3, {0, 100, 200}), Grey(1, 4, {50, 50, 150, 200})},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(Bitmap::From(*Resize(source.View(), expected.width, expected.height)).pixels, expected.pixels);
}

TEST(ImageUtils, ResizeCanTakeTheLeftPartOfAWiderImage)
{
    const Bitmap wide = Grey(3, 2, {4, 8, 255, 12, 16, 255});
    Bytes result(3);
    Resize({2, 2, GFXPixelFormat::RGB, wide.pixels}, 1, 1, result, 3);
    EXPECT_EQ(result, Bytes(3, 10));
}

TEST(ImageUtils, FlipsAndTurnsMatchImageMagick)
{
    const Bitmap picture = Bitmap::Gradient(5, 3, 4);
    const Bitmap bottomFirst = picture.UpsideDown();
    const auto expect = [&](const Image& result, const char* options) {
        const Bitmap expected = MagickDecode(MagickEncode(picture, "png", options), "png", 4);
        EXPECT_EQ(Distance(Bitmap::From(result).UpsideDown(), expected), 0) << options;
    };

    expect(*Rotate90(bottomFirst.View(), Turn::Clockwise), "-rotate 90");
    expect(*Rotate90(bottomFirst.View(), Turn::CounterClockwise), "-rotate -90");

    Image image = *Convert(bottomFirst.View(), GFXPixelFormat::RGBA);
    Flip(image, FlipAxis::Vertical);
    expect(image, "-flip");
    Flip(image, FlipAxis::Horizontal);
    expect(image, "-flip -flop");
}

} // namespace
} // namespace Corvane::EngineCore::ImageUtils
