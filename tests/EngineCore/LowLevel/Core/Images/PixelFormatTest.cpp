#include "EngineCore/LowLevel/Core/Images/GFXPixelFormat.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

namespace Corvane::EngineCore {
namespace {

using enum GFXPixelFormat;
using Testing::Bytes;

// Indexed by the format's code.
constexpr std::string_view kLayouts[] = {"",     "RGB",  "BGR",  "RGBA", "RGBA", "BGRA",
                                         "BGRA", "ARGB", "ARGB", "ABGR", "ABGR"};

Bytes MakePixels(std::string_view layout, size_t count, bool isOpaque)
{
    Bytes pixels;
    for (size_t i = 0; i < count; ++i) {
        for (char channel : layout)
            pixels.push_back(channel == 'A' && isOpaque ? 255 : uint8_t(channel + 40 * i));
    }
    return pixels;
}

TEST(PixelFormat, EverySupportedPairConvertsByChannelNameAlsoInPlace)
{
    constexpr size_t kCount = 5;
    for (int from : {1, 2, 3, 7, 8, 9, 10}) {
        for (int to = 1; to <= 10; ++to) {
            if (from >= 7 && (to == 5 || to == 6))
                continue;
            SCOPED_TRACE(testing::Message() << from << " to " << to);
            const Bytes expected = MakePixels(kLayouts[to], kCount, kLayouts[from].size() == 3);
            Bytes source = MakePixels(kLayouts[from], kCount, false);

            Bytes separate(expected.size());
            ASSERT_TRUE(ConvertPixelFormat(kCount, 1, source, GFXPixelFormat(from), separate, GFXPixelFormat(to)));
            EXPECT_EQ(separate, expected);

            source.resize(kCount * 4);
            ASSERT_TRUE(ConvertPixelFormat(1, kCount, source, GFXPixelFormat(from), source, GFXPixelFormat(to)));
            source.resize(expected.size());
            EXPECT_EQ(source, expected);
        }
    }
}

TEST(PixelFormat, RefusedConversionsLeaveTheDestinationAlone)
{
    const Bytes source(8, 1);
    Bytes destination(8, 7);
    for (const auto& [from, to] : {std::pair{RGBX, RGB},
                                   {BGRA, BGRA},
                                   {BGRX, RGBA},
                                   {ARGB, BGRA},
                                   {ABGR, BGRX},
                                   {DXT1, RGB},
                                   {RGB, Depth24},
                                   {RGB, None},
                                   {GFXPixelFormat(200), RGB}})
        EXPECT_FALSE(ConvertPixelFormat(1, 1, source, from, destination, to)) << int(from) << " to " << int(to);

    EXPECT_FALSE(ConvertPixelFormat(0, 5, source, RGB, destination, RGBA));
    EXPECT_FALSE(ConvertPixelFormat(3, 1, source, RGB, destination, BGR));
    EXPECT_EQ(destination, Bytes(8, 7));
}

TEST(PixelFormat, TraitsFollowTheCode)
{
    std::string sizes, alpha, compressed;
    for (int code = 0; code <= 24; ++code) {
        sizes += char('0' + GetBytesPerPixel(GFXPixelFormat(code)));
        alpha += HasAlphaChannel(GFXPixelFormat(code)) ? std::to_string(code) + " " : "";
        compressed += IsCompressed(GFXPixelFormat(code)) ? std::to_string(code) + " " : "";
    }
    EXPECT_EQ(sizes, "0334444444400043240000000");
    EXPECT_EQ(alpha, "3 5 7 9 12 13 20 21 ");
    EXPECT_EQ(compressed, "11 12 13 18 19 20 21 23 ");
}

TEST(PixelFormat, SmallMipLevelsStillTakeWholeBlocks)
{
    EXPECT_EQ(GetLevelSize(PVRTC4_RGB, 1, 1), 32u);
    EXPECT_EQ(GetLevelSize(PVRTC4_RGB, 16, 16), 128u);
    EXPECT_EQ(GetLevelSize(PVRTC2_RGBA, 32, 4), 64u);

    // 16x2 as DXT1 takes 32, 16, 8, 8 and 8 bytes.
    EXPECT_EQ(CountCompleteLevels(DXT1, 16, 2, 5, 31), 0u);
    EXPECT_EQ(CountCompleteLevels(DXT1, 16, 2, 5, 71), 4u);
    EXPECT_EQ(CountCompleteLevels(DXT1, 16, 2, 2, 72), 2u);
    EXPECT_EQ(CountCompleteLevels(DXT1, 16, 2, 99, 1000), 5u);
    EXPECT_EQ(CountCompleteLevels(RGBA, 1u << 31, 1u << 31, 1, 1000), 0u);
}

} // namespace
} // namespace Corvane::EngineCore
