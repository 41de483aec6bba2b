#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_DXT.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_JPG.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_PVR.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils_TGA.h"
#include "support/TestImages.h"

#include <gtest/gtest.h>

#include <random>

namespace Corvane::EngineCore::ImageUtils {
namespace {

using namespace Testing;

Bitmap Pixels(const std::optional<Image>& image)
{
    return image ? Bitmap::From(*image) : Bitmap();
}

Bytes ToBytes(const std::optional<Buffer>& file)
{
    return file ? Bytes(file->GetBytes().begin(), file->GetBytes().end()) : Bytes();
}

// A gradient with a flat band, so that run-length coding meets both kinds of packet.
Bitmap Banded(uint32_t width, uint32_t height, uint32_t channels)
{
    Bitmap picture = Bitmap::Gradient(width, height, channels);
    std::fill_n(picture.pixels.begin() + channels, (width + 1) * channels, 200);
    return picture;
}

TEST(TGA, DecodesBottomRowFirstWhateverTheFileOrder)
{
    constexpr size_t kDescriptor = 17;
    for (const auto& [width, channels] : {std::pair{3u, 3u}, {150u, 4u}}) {
        const Bitmap picture = Banded(width, 5, channels);
        for (const std::string compression : {"None", "RLE"}) {
            // This ImageMagick stores rows as it holds them; the orientation only sets the descriptor.
            const Bytes topFirst = MagickEncode(picture, "tga", "-orient TopLeft -compress " + compression);
            const Bytes bottomFirst = MagickEncode(picture, "tga", "-flip -orient BottomLeft -compress " + compression);
            ASSERT_NE(topFirst[kDescriptor] & 0x20, bottomFirst[kDescriptor] & 0x20);

            for (const Bytes& file : {topFirst, bottomFirst})
                EXPECT_EQ(Distance(Pixels(DecodeTGA(file)).UpsideDown(), MagickDecode(file, "tga", channels)), 0);
            EXPECT_EQ(Distance(Pixels(DecodeTGA(topFirst)).UpsideDown(), picture), 0);
        }
    }
}

TEST(TGA, PacketsRunAcrossRowsAndStopAtTheLastPixel)
{
    ByteBuilder file;
    file.U8(2, 0, 10).Fill(9).U16(2, 2).U8(24, 0).Text("id").U8(0x82, 1, 2, 3).U8(0xFF, 4, 5, 6);
    EXPECT_EQ(Pixels(DecodeTGA(file.Get())).pixels, (Bytes{3, 2, 1, 3, 2, 1, 3, 2, 1, 6, 5, 4}));
}

TEST(TGA, EncoderSplitsRunsAndLiteralsAndStartsAfreshInEachRow)
{
    const Bytes flat(300 * 2 * 3, 9);
    ByteBuilder runs;
    runs.U8(0, 0, 10).Fill(9).U16(300, 2).U8(24, 0);
    for (int packet : {255, 255, 171, 255, 255, 171})
        runs.U8(packet, 9, 9, 9);
    EXPECT_EQ(ToBytes(EncodeTGA({300, 2, GFXPixelFormat::RGB, flat}, TGACompression::RunLength)), runs.Get());

    const Bytes mixed{1, 2, 3, 4, 5, 6, 7, 8, 9, 7, 8, 9, 1, 2, 3};
    const auto header = [](int type) { return ByteBuilder().U8(0, 0, type).Fill(9).U16(5, 1).U8(24, 0); };
    EXPECT_EQ(ToBytes(EncodeTGA({5, 1, GFXPixelFormat::RGB, mixed}, TGACompression::RunLength)),
              header(10).U8(1, 3, 2, 1, 6, 5, 4).U8(0x81, 9, 8, 7).U8(0, 3, 2, 1).Get());
    EXPECT_EQ(ToBytes(EncodeTGA({5, 1, GFXPixelFormat::BGR, mixed}, TGACompression::None)), header(2).Raw(mixed).Get());
}

TEST(ImageFiles, EncodedFilesOpenInImageMagick)
{
    const struct {
        const char* extension;
        Bitmap picture;
        int tolerance;
    } cases[] = {
        {"tga", Banded(200, 3, 3), 0}, {"tga", Banded(7, 4, 4), 0},           {"bmp", Banded(10, 3, 3), 0},
        {"bmp", Banded(3, 4, 4), 0},   {"jpg", Bitmap::Gradient(1, 1, 3), 3}, {"jpg", Bitmap::Gradient(700, 500, 3), 6},
    };
    for (const auto& [extension, picture, tolerance] : cases) {
        const Bytes file = ToBytes(Encode(picture.UpsideDown().View(), extension));
        EXPECT_LE(Distance(MagickDecode(file, extension, picture.channels), picture), tolerance)
            << extension << " " << picture.width;
    }
    EXPECT_FALSE(Encode(Banded(4, 4, 3).View(), "png"));
}

TEST(JPG, DecodesLikeImageMagickAndRefusesWhatIsNotColour)
{
    const Bitmap picture = Bitmap::Gradient(37, 21, 3);
    for (const char* options : {"-quality 80", "-interlace JPEG"}) {
        const Bytes file = MagickEncode(picture, "jpg", options);
        const Bitmap expected = MagickDecode(file, "jpg", 3).UpsideDown();
        EXPECT_LE(Distance(Pixels(DecodeJPG(file)), expected), 2) << options;
        EXPECT_LE(Distance(Pixels(DecodeJPG(std::span(file).first(file.size() - 2))), expected), 2) << "no end marker";
    }
    for (const char* options : {"-colorspace Gray", "-colorspace CMYK"}) {
        const Bytes file = MagickEncode(picture, "jpg", options);
        EXPECT_FALSE(GetJPGInfo(file)) << options;
        EXPECT_FALSE(DecodeJPG(file)) << options;
    }
}

TEST(DDS, DecodesLikeImageMagickInTheFileOrder)
{
    // ImageMagick fills the low bits of the five-bit channels, which the engine leaves clear.
    constexpr int kLowBits = 8;
    const struct {
        const char* compression;
        uint32_t width, channels;
        GFXPixelFormat format;
        int tolerance;
    } cases[] = {
        {"none", 3, 3, GFXPixelFormat::BGR, 0},
        {"none", 8, 4, GFXPixelFormat::BGRA, 0},
        {"dxt1", 6, 3, GFXPixelFormat::DXT1, kLowBits},
        {"dxt5", 32, 4, GFXPixelFormat::DXT5, kLowBits},
    };
    for (const auto& [compression, width, channels, format, tolerance] : cases) {
        const Bytes file = MagickEncode(Bitmap::Gradient(width, 6, channels), "dds",
                                        std::string("-define dds:compression=") + compression);
        EXPECT_EQ(GetDDSInfo(file).value().format, format);
        EXPECT_EQ(GetDDSInfo(file).value().bytesPerPixel, channels);
        EXPECT_LE(Distance(Pixels(DecodeDDS(file)), MagickDecode(file, "dds", channels)), tolerance) << compression;
    }
}

// Its height and width are the fifth and fourth words, so that the size of a file that is still arriving is known.
TEST(DDZ, GivesItsSizeOnceItsFirstFiveWordsAreThere)
{
    const Bytes file = ByteBuilder().Text("DDZ ").U32(124, 0x1007, 5, 12).Fill(108);
    const auto infoOfFirst = [&](size_t size) { return GetDDZInfo(std::span(file).first(size)); };
    for (const size_t size : {0, 3, 4, 19})
        EXPECT_FALSE(infoOfFirst(size)) << size;
    for (const size_t size : {20, 21, 127, 128}) {
        const std::optional<ImageInfo> info = infoOfFirst(size);
        ASSERT_TRUE(info) << size;
        EXPECT_EQ(std::pair(info->width, info->height), std::pair(12u, 5u)) << size;
    }

    Bytes dds = file;
    dds[2] = 'S';
    EXPECT_FALSE(GetDDZInfo(std::span(dds).first(20)));
}

TEST(DXT, PalettesRoundExactly)
{
    const auto decode = [](GFXPixelFormat format, const ByteBuilder& block, uint32_t height = 1) {
        return Pixels(DecodeDXT({4, height, format, block.Get()})).pixels;
    };
    constexpr uint32_t kEachColor = 0b11'10'01'00;

    EXPECT_EQ(decode(GFXPixelFormat::DXT1, ByteBuilder().U16(0xFFFF, 0).U32(kEachColor)),
              (Bytes{248, 252, 248, 0, 0, 0, 165, 168, 165, 83, 84, 83}));
    EXPECT_EQ(decode(GFXPixelFormat::DXT1, ByteBuilder().U16(0x001F, 0xF800).U32(kEachColor)),
              (Bytes{0, 0, 248, 248, 0, 0, 124, 0, 124, 0, 0, 0}));
    EXPECT_EQ(decode(GFXPixelFormat::DXT3, ByteBuilder().U16(0xF810, 0, 0, 0, 0x001F, 0xF800).U32(kEachColor)),
              (Bytes{0, 0, 248, 0, 248, 0, 0, 17, 83, 0, 165, 136, 165, 0, 83, 255}));

    const auto alphaPalette = [&](int first, int second) {
        const Bytes pixels = decode(GFXPixelFormat::DXT5, ByteBuilder().U8(first, second).U32(076543210).Fill(10), 2);
        Bytes alpha;
        for (size_t i = 3; i < pixels.size(); i += 4)
            alpha.push_back(pixels[i]);
        return alpha;
    };
    EXPECT_EQ(alphaPalette(0, 255), (Bytes{0, 255, 51, 102, 153, 204, 0, 255}));
    EXPECT_EQ(alphaPalette(255, 0), (Bytes{255, 0, 219, 182, 146, 109, 73, 36}));
}

TEST(ImageFiles, CutFilesAreRefusedAndMutatedOnesAreSafe)
{
    using Decoder = std::optional<Image> (*)(std::span<const uint8_t>);
    const Bitmap picture = Banded(16, 8, 3);
    const struct {
        Decoder decode;
        Bytes file;
        size_t spareBytes; // at the end, which no pixel needs
    } cases[] = {
        {DecodeTGA, ToBytes(EncodeTGA(picture.View(), TGACompression::None)), 0},
        {DecodeTGA, ToBytes(EncodeTGA(picture.View(), TGACompression::RunLength)), 0},
        {DecodeJPG, ToBytes(EncodeJPG(picture.View(), 90)), 3},
        {DecodeDDS, MagickEncode(picture, "dds", "-define dds:compression=dxt1 -define dds:mipmaps=0"), 0},
        {DecodeDDS, MagickEncode(picture, "dds", "-define dds:compression=none -define dds:mipmaps=0"), 0},
        {DecodePVR, MakePVRFile(16, 8, 12, false, Bytes(32, 0x55)), 0},
        {DecodePVR, MakePVRFile(16, 8, 13, true, Bytes(64, 0x55)), 0},
    };

    std::mt19937 random(1);
    for (const auto& [decode, file, spareBytes] : cases) {
        ASSERT_TRUE(decode(file));
        for (size_t size = 0; size < file.size() - spareBytes; ++size)
            ASSERT_FALSE(decode(Bytes(file.begin(), file.begin() + size))) << size << " of " << file.size();

        for (int round = 0; round < 2000; ++round) {
            Bytes mutated = file;
            for (int i = 0; i < 3; ++i)
                mutated[random() % mutated.size()] = uint8_t(random());
            const std::optional<Image> image = decode(mutated);
            ASSERT_TRUE(!image || ImageView(*image).IsComplete());
        }
    }
}

} // namespace
} // namespace Corvane::EngineCore::ImageUtils
