#include "EngineCore/LowLevel/Core/Images/ImageUtils_PVR.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

namespace Corvane::EngineCore::ImageUtils {
namespace {

using namespace Testing;

constexpr uint32_t kTwoBits = 12;
constexpr uint32_t kFourBits = 13;

// Second words of a block: colour B, colour A and the mode bit.
constexpr uint32_t kBlack = 0x8000'8000;
constexpr uint32_t kWhite = 0xFFFF'FFFE;
constexpr uint32_t kBlackToWhite = 0xFFFF'8000;
constexpr uint32_t kSecondMode = 1;

Bitmap DecodeUniform(uint32_t pixelType, uint32_t modulation, uint32_t colors)
{
    ByteBuilder blocks;
    for (int i = 0; i < 4; ++i)
        blocks.U32(modulation, colors);
    return Bitmap::From(
        DecodePVR(MakePVRFile(pixelType == kTwoBits ? 16 : 8, 8, pixelType, true, blocks.Get())).value());
}

Bytes Row(const Bitmap& picture, uint32_t y, uint32_t count, uint32_t channel = 0)
{
    Bytes values;
    for (uint32_t x = 0; x < count; ++x)
        values.push_back(picture.pixels[(y * picture.width + x) * picture.channels + channel]);
    return values;
}

TEST(PVRTC, UniformBlocksGiveTheirColoursWidenedToEightBits)
{
    const struct {
        uint32_t modulation, colors;
        Bytes expected;
    } cases[] = {
        {0, 0xFFFFFFFF, {255, 255, 255, 255}},   {0, 0x0000'C130, {132, 74, 140, 255}}, // opaque A: 16, 9, 17
        {~0u, 0xC130'0000, {132, 74, 132, 255}},                                        // opaque B: 16, 9, 16
        {0, 0x0000'3F4E, {255, 66, 255, 102}},   // translucent A: 31, 8, 31, alpha 6
        {~0u, 0x7829'0000, {140, 33, 156, 238}}, // translucent B: 17, 4, 19, alpha 14
    };
    for (const auto& [modulation, colors, expected] : cases) {
        for (uint32_t pixelType : {kTwoBits, kFourBits}) {
            const Bytes pixels = DecodeUniform(pixelType, modulation, colors).pixels;
            for (auto pixel = pixels.begin(); pixel != pixels.end(); pixel += 4)
                ASSERT_EQ(Bytes(pixel, pixel + 4), expected) << std::hex << colors;
        }
    }
}

TEST(PVRTC, ModulationMixesTheTwoColours)
{
    constexpr uint32_t kEachCode = 0b11'10'01'00;
    EXPECT_EQ(Row(DecodeUniform(kFourBits, kEachCode << 8, kBlackToWhite), 1, 4), (Bytes{0, 95, 159, 255}));

    const Bitmap punched = DecodeUniform(kFourBits, kEachCode, kBlackToWhite | kSecondMode);
    EXPECT_EQ(Row(punched, 0, 4), (Bytes{0, 127, 127, 255}));
    EXPECT_EQ(Row(punched, 0, 4, 3), (Bytes{255, 255, 0, 255}));

    EXPECT_EQ(Row(DecodeUniform(kTwoBits, 0b10000110 << 8, kBlackToWhite), 1, 8),
              (Bytes{0, 255, 255, 0, 0, 0, 0, 255}));

    // Row 0 stores the weights 0, 3, 5 and 8; the pixels between them average their four neighbours.
    const Bitmap chequered = DecodeUniform(kTwoBits, kEachCode, kBlackToWhite | kSecondMode);
    EXPECT_EQ(Row(chequered, 0, 8), (Bytes{0, 31, 95, 63, 159, 95, 255, 63}));
    EXPECT_EQ(Row(chequered, 3, 8), (Bytes{0, 0, 31, 0, 31, 0, 63, 0}));
}

TEST(PVRTC, ABlockFadesIntoItsNeighboursAndAroundTheEdge)
{
    // Of 4x2 interleaved blocks, the seventh is the one in the last column of the first row.
    ByteBuilder blocks;
    for (int i = 0; i < 8; ++i)
        blocks.U32(0, i == 6 ? kWhite : kBlack);

    const Bitmap picture = Bitmap::From(DecodePVR(MakePVRFile(16, 8, kFourBits, false, blocks.Get())).value());
    EXPECT_EQ(picture.channels, 3u);
    EXPECT_EQ(Row(picture, 2, 16), (Bytes{127, 63, 0, 0, 0, 0, 0, 0, 0, 0, 0, 63, 127, 191, 255, 191}));
    EXPECT_EQ(Row(picture, 0, 1), Bytes{63});
    EXPECT_EQ(Row(picture, 6, 16), Bytes(16, 0));
}

TEST(PVRTC, OnlyPowerOfTwoPVRTCFilesAreDecoded)
{
    const Bytes data(128, 0xFF);
    EXPECT_EQ(Bitmap::From(DecodePVR(MakePVRFile(1, 2, 0x100 | 25, true, data)).value()).pixels, Bytes(8, 255));
    EXPECT_FALSE(DecodePVR(MakePVRFile(8, 8, 54, false, data)));
    EXPECT_FALSE(DecodePVR(MakePVRFile(12, 8, kFourBits, false, data)));
}

} // namespace
} // namespace Corvane::EngineCore::ImageUtils
