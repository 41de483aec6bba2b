#include "EngineCore/LowLevel/Graphics/Textures/TextureUpload.h"
#include "support/ByteBuilder.h"

#include <gtest/gtest.h>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using enum GFXPixelFormat;

class TextureUploadTest : public testing::Test {
protected:
    TextureUploadTest()
    {
        capabilities.preferredRGBFormat = RGB;
        capabilities.preferredRGBAFormat = RGBA;
        capabilities.mipmapping = true;
    }

    Bytes Pixels() const { return {result.pixels.begin(), result.pixels.end()}; }

    GFXDeviceCapabilities capabilities;
    TextureUpload upload;
    const TextureDescription& result = upload.GetDescription();
};

TEST_F(TextureUploadTest, MipLevelsAreComputedInTheDevicesLayout)
{
    capabilities.preferredRGBFormat = BGRX;
    const Bytes pixels{0, 1, 2, 40, 1, 2, 100, 1, 2, 200, 1, 2};
    ASSERT_TRUE(upload.Prepare(capabilities, {4, 1, RGB, pixels}, 0, false));

    ByteBuilder expected;
    for (int red : {0, 40, 100, 200, 20, 150, 85})
        expected.U8(2, 1, red, 255);
    EXPECT_EQ(result.format, BGRX);
    EXPECT_EQ(result.levelCount, 3);
    EXPECT_EQ(Pixels(), expected.Get());
}

TEST_F(TextureUploadTest, TheLevelCountFollowsTheSizeTheDataAndTheDevice)
{
    const Bytes data(8 * 8 * 3);
    const auto levels = [&](const ImageView& image, uint8_t asked) {
        return upload.Prepare(capabilities, image, asked, false) ? int(result.levelCount) : -1;
    };
    EXPECT_EQ(levels({8, 8, RGB, data}, 2), 2);
    EXPECT_EQ(levels({8, 8, RGB, data}, 200), 4);
    EXPECT_EQ(levels({6, 8, RGB, data}, 3), 1);
    EXPECT_EQ(levels({8, 8, RGB, {}}, 0), 1);
    EXPECT_EQ(levels({8, 8, RGBA, data}, 0), -1);
    EXPECT_EQ(levels({8, 8, ETC1, std::span(data).first(32 + 8 + 7)}, 4), 2);
    EXPECT_EQ(result.pixels.data(), data.data());

    capabilities.mipmapping = false;
    EXPECT_EQ(levels({8, 8, RGB, data}, 0), 1);
}

TEST_F(TextureUploadTest, DXTIsDecodedOnlyForADeviceThatLacksIt)
{
    const Bytes red = ByteBuilder().U16(0xF800, 0xF800).U32(0);
    ASSERT_TRUE(upload.Prepare(capabilities, {4, 4, DXT1, red}, 3, false));
    EXPECT_EQ(result.format, RGB);
    EXPECT_EQ(result.levelCount, 3);
    ASSERT_EQ(result.pixels.size(), (16 + 4 + 1) * 3u);
    EXPECT_EQ(result.pixels[20 * 3], 248);

    capabilities.s3tcTextures = true;
    ASSERT_TRUE(upload.Prepare(capabilities, {4, 4, DXT1, red}, 1, false));
    EXPECT_EQ(result.format, DXT1);
    EXPECT_EQ(Pixels(), red);
}

TEST_F(TextureUploadTest, ADeviceThatCompressesGetsPlainPixelsAndACompressedFormat)
{
    capabilities.s3tcTextures = capabilities.compressUploads = true;
    const Bytes pixels(4 * 4 * 4);
    ASSERT_TRUE(upload.Prepare(capabilities, {4, 4, RGBA, pixels}, 0, true));
    EXPECT_EQ(std::pair(result.format, result.pixelsFormat), std::pair(DXT5, RGBA));
    ASSERT_TRUE(upload.Prepare(capabilities, {3, 4, RGBA, pixels}, 0, true));
    EXPECT_EQ(result.format, RGBA);
}

} // namespace
} // namespace Corvane::EngineCore
