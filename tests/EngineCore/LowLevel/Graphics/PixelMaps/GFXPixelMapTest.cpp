#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"

#include "EngineCore/LowLevel/Graphics/Materials/MapSlot.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/GraphicsFixture.h"
#include "support/TestImages.h"

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using BlendMode = GFXPixelMap::BlendMode;
using PaintMode = GFXPixelMap::PaintMode;

// A locked map of 5 x 3 pixels. Drawing adds 1 to the red channel, so that a pixel counts how often it was written.
class GFXPixelMapTest : public GraphicsFixture {
protected:
    void SetUp() override
    {
        ByteBuilder().Header(1).U32(77).U16(5, 3).Save(path);
        map = factory.GetResource<GFXPixelMap>("Canvas");
        ASSERT_TRUE(map && map->Lock());
        map->SetBlendMode(BlendMode::Add);
        map->SetPenColor(GFXColor(0x01000000));
    }

    // The red channel, from y = 0, which is then cleared.
    std::string TakeReds()
    {
        std::string reds;
        for (uint16_t y = 0; y < 3; ++y) {
            for (uint16_t x = 0; x < 5; ++x)
                reds += char('0' + map->GetPixel(x, y).GetR());
            reds += y < 2 ? "/" : "";
        }
        map->SetPixels(Bytes(5 * 3 * 4));
        return reds;
    }

    // Its reds are 12/34.
    void MakeBrush()
    {
        for (uint8_t i = 0; i < 4; ++i)
            map->SetPixel(3 + i % 2, 1 + i / 2, GFXColor::FromBytes(i + 1, 0, 0));
        ASSERT_TRUE(map->CreateBrushFromRectangle("Tile", 99, 99, 3, 1));
        TakeReds();
        map->SetPenColor(GFXColor::White());
        map->SetPenBrush("Tile");
        map->SetFillBrush("Tile");
    }

    bool Receive(const String& name, const Buffer& bytes)
    {
        const std::string_view fileName = name.View().substr(name.View().rfind('/') + 1);
        ReplaceFile(textures + std::string(fileName), Bytes(bytes.GetBytes().begin(), bytes.GetBytes().end()));
        return true;
    }
    void StoreReceivedFiles()
    {
        kernel.SetReceiveFileCallback(Kernel::ReceiveFileHook::Bind<&GFXPixelMapTest::Receive>(*this));
    }
    void TearDown() override { kernel.SetReceiveFileCallback({}); }

    const std::string path = home / "Resources/PixelMaps/Canvas.pmp";
    const std::string textures = home / "Resources/Textures/";
    ResourceFactory& factory = *kernel.GetResourceFactory();
    Ref<GFXPixelMap> map;
};

TEST_F(GFXPixelMapTest, TheFileHoldsTheSize)
{
    ASSERT_TRUE(map->SetSize(8, 2));
    EXPECT_FALSE(map->SetSize(0xFFFF, 0xFFFF));
    ASSERT_TRUE(map->Save());
    EXPECT_EQ(ReadBytes(path), ByteBuilder().Header(1).U32(77).U16(8, 2).Get());

    ReplaceFile(path, ByteBuilder().Header(1).U32(77).U16(4));
    EXPECT_FALSE(map->Reload());
    EXPECT_EQ(map->GetWidth(), 8);

    map->GetTexture()->CreateColor(4, 4, GFXTextureUsage::Dynamic);
    EXPECT_FALSE(map->Lock());
    EXPECT_FALSE(factory.CreateTemporaryResource<GFXPixelMap>()->Lock());
}

TEST_F(GFXPixelMapTest, TheTextureShowsWhatWasDrawnBeforeUnlock)
{
    map->SetBlendMode(BlendMode::Replace);
    map->SetPenColor(GFXColor(0xC86414FF));
    map->DrawRectangle(0, 0, 4, 1);
    map->Unlock();
    map->DrawLine(0, 2, 4, 2);
    EXPECT_EQ(map->GetPixel(2, 2), GFXColor());

    device.BeginFrame(true);
    GFXOverlay& overlay = device.GetOverlay();
    ASSERT_TRUE(overlay.BeginOverlay());
    overlay.DrawOverlayRectangle({.texture = MapSlot(map).GetTexture(0), .linearFiltering = false});
    overlay.EndOverlay();
    EXPECT_THAT(ReadPicture().At(32, 8), IsColor(200, 100, 20));
    EXPECT_THAT(ReadPicture().At(32, 56), IsColor(0, 0, 0));
    device.EndFrame();
}

TEST_F(GFXPixelMapTest, BlendModesGiveTheirFormulas)
{
    const GFXColor pen(0xFF000080);
    map->SetPenColor(pen);
    const std::pair<int, uint32_t> cases[] = {{0, 0x80007FC8}, {1, 0xFF000080}, {2, 0x00000064}, {3, 0xFF00FFFF},
                                              {4, 0x80007FFF}, {5, 0x80007F48}, {9, 0x0000FFC8}};
    for (const auto& [mode, expected] : cases) {
        map->SetBlendMode(BlendMode(mode));
        map->SetPixel(1, 1, GFXColor(0x0000FFC8));
        map->DrawLine(1, 1, 1, 1);
        EXPECT_EQ(map->GetPixel(1, 1).rgba, expected) << mode;
    }
    map->DrawPoint(1000, 1000);
    EXPECT_EQ(map->GetPixel(4, 2), pen);
}

TEST_F(GFXPixelMapTest, LinesAndRectanglesHitTheirPixels)
{
    map->DrawLine(0, 0, 4, 2);
    EXPECT_EQ(TakeReds(), "11000/00110/00001");
    map->DrawLine(99, 99, 0, 0);
    EXPECT_EQ(TakeReds(), "10000/01100/00011");
    map->DrawLine(1, 2, 2, 0);
    EXPECT_EQ(TakeReds(), "00100/01000/01000");
    map->DrawRectangle(3, 99, 0, 0);
    EXPECT_EQ(TakeReds(), "21120/10010/21120");

    map->SetFillMode(PaintMode::Solid);
    map->SetFillColor(GFXColor(0x04000000));
    map->DrawRectangle(1, 0, 3, 2);
    EXPECT_EQ(TakeReds(), "06560/05450/06560");
}

TEST_F(GFXPixelMapTest, BrushesStampAndTile)
{
    MakeBrush();
    map->SetPenMode(PaintMode::Brush);
    map->DrawLine(0, 0, 1, 0);
    EXPECT_EQ(TakeReds(), "13200/37400/00000");
    map->DrawPoint(99, 1);
    EXPECT_EQ(TakeReds(), "00000/00001/00003");

    ASSERT_TRUE(map->SetBrushOrigin("Tile", 10, 0));
    map->SetPenColor(GFXColor(0x80FFFFFF));
    map->DrawPoint(0, 0);
    EXPECT_EQ(TakeReds(), "10000/20000/00000");

    map->SetPenMode(PaintMode::None);
    map->SetFillMode(PaintMode::Brush);
    map->DrawRectangle(1, 1, 4, 2);
    EXPECT_EQ(TakeReds(), "00000/03434/01212");

    ASSERT_TRUE(map->CreateBrush("Tile", 0, 0));
    map->DrawRectangle(0, 0, 4, 2);
    EXPECT_TRUE(map->DestroyBrush("Tile"));
    map->DrawRectangle(0, 0, 4, 2);
    EXPECT_EQ(TakeReds(), "00000/00000/00000");
}

TEST_F(GFXPixelMapTest, ACopiedImageIsCutToTheMap)
{
    ByteBuilder image;
    for (int i = 0; i < 12; ++i)
        image.U8(i % 10, 0, 0, 0);
    map->CopyPixels(image.Get(), 6, 2);
    EXPECT_EQ(TakeReds(), "01234/67890/00000");
    map->CopyPixels(image.Get(), 2, 6);
    EXPECT_EQ(TakeReds(), "01000/23000/45000");
    map->SetPixels(image.Get());
    EXPECT_EQ(TakeReds(), "00000/00000/00000");
}

TEST_F(GFXPixelMapTest, ABrushComesFromTheFirstTextureFileThatOpens)
{
    EXPECT_FALSE(map->CreateBrushFromTexture("Tip", "Tip"));
    EXPECT_THAT(log.Problems(), testing::IsEmpty());

    const Bitmap picture{1, 2, 3, {10, 20, 30, 40, 50, 60}};
    WriteBytes(textures + "Stamp.tga", MagickEncode(picture, "tga", "-type TrueColor -orient TopLeft"));
    ASSERT_TRUE(map->CreateBrushFromTexture("Stamp", "Stamp"));
    EXPECT_EQ(map->GetBrush("Stamp")->pixels[0].ToColor(), GFXColor::FromBytes(40, 50, 60));

    WriteText(textures + "Blocked.ddz", "anything");
    WriteBytes(textures + "Blocked.tga", ReadBytes(textures + "Stamp.tga"));
    EXPECT_FALSE(map->CreateBrushFromTexture("Blocked", "Blocked"));
    EXPECT_TRUE(log.Contains("Blocked.ddz' : unhandled compression type"));
    EXPECT_EQ(map->GetBrushCount(), 1u);
}

TEST_F(GFXPixelMapTest, ABrushKeepsTheRowOrderOfItsKindOfFile)
{
    const auto brushFrom = [&](const std::string& extension, const Bytes& file) {
        WriteBytes(textures + extension + "." + extension, file);
        if (!map->CreateBrushFromTexture("Tip", extension))
            return Bitmap();
        const GFXPixelMap::Brush& brush = *map->GetBrush("Tip");
        Bitmap bitmap{brush.width, brush.height, 4, {}};
        for (const auto [r, g, b, a] : brush.pixels)
            bitmap.pixels.insert(bitmap.pixels.end(), {r, g, b, a});
        return bitmap;
    };
    const Bitmap translucent = Bitmap::Gradient(16, 8, 4);
    EXPECT_EQ(Distance(brushFrom("dds", MagickEncode(translucent, "dds", "-define dds:compression=none")), translucent),
              0);

    const Bytes jpg = MagickEncode(Bitmap::Gradient(15, 7, 3), "jpg");
    EXPECT_LE(Distance(brushFrom("jpg", jpg), MagickDecode(jpg, "jpg", 4).UpsideDown()), 2);

    ByteBuilder whiteBlocks;
    for (int block = 0; block < 4; ++block)
        whiteBlocks.U32(0, 0xFFFFFFFF);
    const Bitmap white{8, 8, 4, Bytes(8 * 8 * 4, 255)};
    EXPECT_EQ(Distance(brushFrom("pvr", MakePVRFile(8, 8, 13, false, whiteBlocks.Get())), white), 0);
}

TEST_F(GFXPixelMapTest, ImageFilesOpenInImageMagick)
{
    const Bitmap picture = Bitmap::Gradient(32, 16, 4);
    ASSERT_TRUE(map->SetSize(32, 16));
    map->SetPixels(picture.UpsideDown().pixels);

    Buffer tga;
    Buffer jpg;
    ASSERT_TRUE(map->EncodeTGA(tga) && map->EncodeJPG(jpg));
    EXPECT_FALSE(map->IsLocked());
    EXPECT_EQ(Distance(MagickDecode(tga.GetBytes(), "tga", 4), picture), 0);
    EXPECT_LE(Distance(MagickDecode(jpg.GetBytes(), "jpg", 3), Bitmap::Gradient(32, 16, 3)), 16);

    EXPECT_FALSE(map->SaveToTexture("Shot"));
    StoreReceivedFiles();
    EXPECT_FALSE(map->SaveToTexture("Shot.bmp"));
    EXPECT_TRUE(map->SaveToTexture("Shot.JPG"));
    EXPECT_TRUE(map->SaveToTexture("Shot"));
    EXPECT_TRUE(std::ranges::equal(ReadBytes(textures + "Shot.tga"), tga.GetBytes()));
}

} // namespace
} // namespace Corvane::EngineCore
