#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Graphics/Textures/Screenshot.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/GraphicsFixture.h"
#include "support/TestImages.h"

#include <random>
#include <thread>
#include <zlib.h>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using enum GFXTextureUsage;

constexpr uint32_t kScreenWidth = 32;
constexpr uint32_t kScreenHeight = 16;
constexpr size_t kDDSHeaderSize = 128;

// An overlay draws at 254/255 of full intensity.
constexpr int kDrawError = 2;

Bytes MakeDDS(const Bitmap& bitmap, const std::string& compression)
{
    return MagickEncode(bitmap, "dds", "-define dds:compression=" + compression);
}

Bytes MakeDDZ(const Bytes& dds)
{
    uLongf size = compressBound(dds.size());
    Bytes stream(size);
    compress(stream.data(), &size, dds.data() + kDDSHeaderSize, dds.size() - kDDSHeaderSize);
    stream.resize(size);
    return ByteBuilder().Text("DDZ ").Raw(std::span(dds).subspan(4, kDDSHeaderSize - 4)).Raw(stream);
}

Bytes MakeTGA(const Bitmap& bitmap)
{
    return MagickEncode(bitmap, "tga", "-orient TopLeft -compress RLE");
}

// What a bitmap with alpha looks like when it is drawn over black.
Bitmap OverBlack(const Bitmap& bitmap)
{
    Bitmap result{bitmap.width, bitmap.height, 3, {}};
    for (size_t i = 0; i < bitmap.pixels.size(); i += bitmap.channels) {
        const int alpha = bitmap.channels == 4 ? bitmap.pixels[i + 3] : 255;
        for (size_t channel = 0; channel < 3; ++channel)
            result.pixels.push_back(uint8_t(bitmap.pixels[i + channel] * alpha / 255));
    }
    return result;
}

class TextureTest : public OnBothDrivers {
protected:
    TextureTest() : OnBothDrivers(kScreenWidth, kScreenHeight) { kernel.SetMainRenderTarget(device.GetRenderTarget()); }

    void Write(const std::string& fileName, const Bytes& bytes)
    {
        ReplaceFile(home / ("Resources/Textures/" + fileName), bytes);
    }

    Ref<GFXTexture> Load(const std::string& name)
    {
        Ref<GFXTexture> texture = factory.GetResource<GFXTexture>(name);
        while (factory.CollectGarbage() != 0)
            std::this_thread::yield();
        return texture;
    }

    // Fills the screen with the texture, and gives the screen's rows from the bottom up: the texture's own order.
    Bitmap Draw(const GFXTexture* texture)
    {
        device.BeginFrame(true);
        device.GetOverlay().BeginOverlay();
        device.GetOverlay().DrawOverlayRectangle({.texture = texture, .linearFiltering = false});
        device.GetOverlay().EndOverlay();
        device.EndFrame();

        Bitmap screen{kScreenWidth, kScreenHeight, 3, {}};
        for (const Pixel& pixel : ReadPicture().pixels)
            screen.pixels.insert(screen.pixels.end(), pixel.begin(), pixel.begin() + 3);
        return screen;
    }

    Ref<GFXTexture> MakeTexture() { return factory.CreateTemporaryResource<GFXTexture>(); }

    ResourceFactory& factory = *kernel.GetResourceFactory();
    const Bitmap opaque = Bitmap::Gradient(kScreenWidth, kScreenHeight, 3);
    const Bitmap translucent = Bitmap::Gradient(kScreenWidth, kScreenHeight, 4);
};
CORVANE_TEST_ON_BOTH_DRIVERS(TextureTest);

TEST_P(TextureTest, ImageFilesDrawAsImageMagickDecodesThem)
{
    const struct {
        std::string extension;
        Bytes file;
        int tolerance;
    } cases[] = {
        {"tga", MakeTGA(opaque), 0},
        {"tga", MakeTGA(translucent), 1},
        {"jpg", MagickEncode(opaque, "jpg"), 2},
        {"dds", MakeDDS(opaque, "none"), 0},
        {"dds", MakeDDS(opaque, "dxt1"), 8},
        {"dds", MakeDDS(translucent, "dxt5"), 8},
        {"ddz", MakeDDS(translucent, "dxt5"), 8},
    };
    for (const auto& [extension, file, tolerance] : cases) {
        const std::string name = "Image" + std::to_string(file.size()) + extension;
        SCOPED_TRACE(name);
        const bool isDDS = extension.starts_with("dd");
        Write(name + "." + extension, extension == "ddz" ? MakeDDZ(file) : file);

        const Ref<GFXTexture> texture = Load(name);
        ASSERT_TRUE(texture);
        EXPECT_EQ(texture->GetMipLevelCount(), 6);
        const Bitmap expected = OverBlack(MagickDecode(file, isDDS ? "dds" : extension, 4));
        EXPECT_LE(Distance(Draw(texture), isDDS ? expected : expected.UpsideDown()), tolerance + kDrawError);
    }
    EXPECT_THAT(log.Problems(), testing::IsEmpty());
}

TEST_P(TextureTest, BlockFilesDrawAsTheirToolsDecodeThem)
{
    constexpr size_t kPKMHeaderSize = 16;
    WriteBytes(home / "source.png", MagickEncode(opaque, "png", "-define png:color-type=2"));
    const std::string commands = "cd " + home.Path().string() +
                                 " && etc1tool source.png --encode -o a.pkm && etc1tool a.pkm --decode -o decoded.png";
    ASSERT_EQ(std::system(commands.c_str()), 0);
    const Bytes pkm = ReadBytes(home / "a.pkm");
    Write("A.etc", MakePVRFile(kScreenWidth, kScreenHeight, 54, false, std::span(pkm).subspan(kPKMHeaderSize)));
    const Ref<GFXTexture> etc = Load("A");
    ASSERT_TRUE(etc);
    EXPECT_LE(Distance(Draw(etc), MagickDecode(ReadBytes(home / "decoded.png"), "png", 3)), kDrawError);

    // The header announces four levels, of which the data holds three.
    ByteBuilder blocks;
    for (int block = 0; block < 3 * 4 + 1; ++block)
        blocks.U32(0, 0xC130);
    Write("B.pvr", MakePVRFile(8, 8, 13, true, blocks.Get(), 3));
    const Ref<GFXTexture> pvr = Load("B");
    ASSERT_TRUE(pvr);
    EXPECT_EQ(pvr->GetFormat(), GFXPixelFormat::PVRTC4_RGBA);
    EXPECT_EQ(pvr->GetMipLevelCount(), 3);
    Draw(pvr);
    EXPECT_THAT(ReadPicture().Center(), IsColor(132, 74, 140));
}

TEST_P(TextureTest, OddSizesAreStretchedInTGAAndJPEGButKeptInDDS)
{
    const Bitmap narrow = Bitmap::Gradient(3, 5, 3);
    Write("A.tga", MakeTGA(narrow));
    Write("B.jpg", MagickEncode(narrow, "jpg"));
    for (const char* name : {"A", "B"}) {
        const Ref<GFXTexture> texture = Load(name);
        ASSERT_TRUE(texture);
        EXPECT_EQ(std::pair(int(texture->GetWidth()), int(texture->GetHeight())), std::pair(4, 8));
    }
    EXPECT_TRUE(log.Contains("Bad texture size (3x5)"));

    Write("C.dds", MakeDDS(narrow, "none"));
    const Ref<GFXTexture> kept = Load("C");
    ASSERT_EQ(kept != nullptr, IsES2());
    if (!kept) {
        EXPECT_TRUE(log.Contains("Graphic device does not support non power of two textures"));
        return;
    }
    // Rows of nine bytes show whether the upload expects them to be aligned.
    Draw(kept);
    const uint8_t* last = &narrow.pixels[narrow.pixels.size() - 3];
    EXPECT_THAT(ReadPicture().At(width - 1, height - 1), IsColor(last[0], last[1], last[2]));
}

TEST_P(TextureTest, APlayerTakesTheFirstFileThatLoads)
{
    const auto square = [](uint32_t side) { return Bitmap::Gradient(side, side, 3); };
    const std::pair<std::string, Bytes> files[] = {
        {"tga", MakeTGA(square(2))},
        {"jpg", MagickEncode(square(4), "jpg")},
        {"dds", MakeDDS(square(8), "dxt1")},
        {"ddz", MakeDDZ(MakeDDS(square(16), "dxt1"))},
        {"etc", MakePVRFile(32, 32, 54, false, Bytes(512))},
        {"pvr", MakePVRFile(64, 64, 12, false, Bytes(1024))},
    };
    EXPECT_FALSE(Load("Props/crate"));
    EXPECT_TRUE(log.Contains("Could not load texture 'crate'"));

    int side = 1;
    for (const auto& [extension, file] : files) {
        const std::string path = home / ("Props/Resources/Textures/crate." + extension);
        if (side > 1) {
            ReplaceFile(path, Bytes(file.begin(), file.begin() + 130));
            EXPECT_EQ(Load("Props/crate")->GetWidth(), side) << "a cut " << extension;
        }
        ReplaceFile(path, file);
        EXPECT_EQ(Load("Props/crate")->GetWidth(), side *= 2) << extension;
    }
}

TEST_P(TextureTest, MutatedFilesLeaveATextureWholeOrEmpty)
{
    const std::pair<bool (GFXTexture::*)(const String&), Bytes> files[] = {
        {&GFXTexture::LoadTGA, MakeTGA(opaque)},
        {&GFXTexture::LoadDDS, MakeDDS(opaque, "dxt1")},
        {&GFXTexture::LoadDDZ, MakeDDZ(MakeDDS(translucent, "dxt5"))},
        {&GFXTexture::LoadPVR, MakePVRFile(16, 16, 13, true, Bytes(256), 4)},
        {&GFXTexture::LoadETC, MakePVRFile(16, 16, 54, false, Bytes(184), 4)},
    };
    constexpr size_t kSizeFieldsEnd = 32;
    const std::string path = home / "mutated";
    std::mt19937 random(1);
    for (const auto& [load, file] : files) {
        for (int round = 0; round < 200; ++round) {
            Bytes mutated = file;
            mutated[random() % kSizeFieldsEnd] = uint8_t(random());
            ReplaceFile(path, mutated);
            const Ref<GFXTexture> texture = MakeTexture();
            const bool loaded = (*texture.*load)(path.c_str());
            ASSERT_EQ(loaded, texture->GetDeviceHandle() != 0);
        }
    }
}

TEST_P(TextureTest, CreationReplacesTheDeviceObjectAndAFailureLeavesNone)
{
    const Ref<GFXTexture> texture = MakeTexture();
    ASSERT_TRUE(texture->Create(GFXPixelFormat::RGBA, Static, 64, 64, Bytes(64 * 64 * 4), 3));
    EXPECT_EQ(texture->GetBufferMemorySize(), 16384u + 4096 + 1024);

    ASSERT_TRUE(texture->CreateColorRGB(2, 2, Static));
    ASSERT_TRUE(texture->UpdateRegion(Bytes{200, 100, 50}, 1, 1, 1, 1));
    EXPECT_FALSE(texture->UpdateRegion(Bytes(12), 1, 0));
    EXPECT_FALSE(texture->UpdateRegion(Bytes(11)));
    Draw(texture);
    EXPECT_THAT(ReadPicture().At(0, 0), IsColor(255, 255, 255));
    EXPECT_THAT(ReadPicture().At(width - 1, height - 1), IsColor(200, 100, 50));

    EXPECT_FALSE(texture->Create(GFXPixelFormat::XRGB, Static, 4, 4));
    EXPECT_EQ(texture->GetDeviceHandle(), 0u);
    EXPECT_EQ(texture->GetWidth(), 0);
}

TEST_P(TextureTest, AMaterialBlendsForItsBaseMapsAlphaOnlyInTheBlendMode)
{
    const Ref<GFXTexture> texture = MakeTexture();
    const auto material = factory.CreateTemporaryResource<GFXMaterial>();
    material->SetBaseMap(texture);
    texture->CreateColorRGB(1, 1, Static);
    EXPECT_FALSE(material->UseColorOrAlphaBlending());
    texture->CreateColor(1, 1, Static);
    EXPECT_TRUE(material->UseColorOrAlphaBlending());
    material->SetAlphaMode(AlphaMode::Test);
    EXPECT_FALSE(material->UseColorOrAlphaBlending());
    material->SetOpacity(254);
    EXPECT_TRUE(material->UseColorOrAlphaBlending());
}

TEST_P(TextureTest, ARenderMapIsASquareThatCanBeDrawnInto)
{
    const auto map = factory.CreateTemporaryResource<GFXRenderMap>();
    map->SetDesiredWidth(512);
    map->SetDesiredHeight(128);
    ASSERT_TRUE(map->AdjustSize(1024, 768));
    EXPECT_TRUE(log.Contains("Resized RenderMap : 128x128 (desired : 512x128)"));

    ASSERT_TRUE(map->AdjustSize(300, 100));
    EXPECT_EQ(map->GetColorTexture()->GetWidth(), 64);
    log.Clear();
    ASSERT_TRUE(map->AdjustSize(127, 64));
    EXPECT_FALSE(log.Contains("Resized"));

    device.BeginFrame(true);
    ASSERT_TRUE(device.BeginRenderToTexture(map->GetFramebuffer()));
    device.Clear(true, true, false, GFXColor(0x20C040FFu));
    device.EndRenderToTexture();
    device.EndFrame();
    Draw(map->GetColorTexture());
    EXPECT_THAT(ReadPicture().Center(), IsColor(0x20, 0xC0, 0x40));
}

TEST_P(TextureTest, AScreenshotIsUprightHoweverTheScreenIsTurned)
{
    const Ref<GFXTexture> texture = MakeTexture();
    const Bitmap corners = Bitmap::Gradient(2, 2, 3);
    ASSERT_TRUE(texture->CreateColorRGB(2, 2, Static, corners.pixels));

    for (int16_t rotation : {0, 90, 180, -90}) {
        SCOPED_TRACE(rotation);
        device.GetOptions().screenRotation = rotation;
        Draw(texture);

        const Bitmap shot = Bitmap::From(CaptureScreen().value());
        EXPECT_EQ(shot.width, std::abs(rotation) == 90 ? kScreenHeight : kScreenWidth);
        EXPECT_LE(Distance(OverBlack(Bitmap::From(CaptureScreen(2, 2).value())), corners), 2 * kDrawError);
    }
    device.GetOptions().screenRotation = 0;
    EXPECT_EQ(CaptureScreen(kScreenWidth, 4).value().height, kScreenHeight);
}

TEST_P(TextureTest, AScreenshotGoesToTheCacheAndReloadsTheTextureOfItsName)
{
    struct Cache {
        std::function<bool(const String&, const Buffer&)> store;
        bool Receive(const String& name, const Buffer& bytes) { return store(name, bytes); }
    } cache{[&](const String& name, const Buffer& bytes) {
        ReplaceFile(home / name.View(), Bytes(bytes.GetBytes().begin(), bytes.GetBytes().end()));
        return true;
    }};
    const Ref<GFXTexture> source = MakeTexture();
    ASSERT_TRUE(source->CreateColorRGB(kScreenWidth, kScreenHeight, Static, opaque.pixels));
    Write("Shot.tga", MakeTGA(Bitmap::Gradient(2, 2, 3)));
    const Ref<GFXTexture> shown = Load("Shot");

    const Bitmap screen = Draw(source);
    const Image shot = CaptureScreen().value();
    EXPECT_FALSE(SaveImageToTexture(shot, "Shot"));
    kernel.SetReceiveFileCallback(Kernel::ReceiveFileHook::Bind<&Cache::Receive>(cache));
    EXPECT_FALSE(SaveImageToTexture(shot, "Shot.png"));
    EXPECT_TRUE(SaveImageToTexture(shot, "Shot"));
    EXPECT_TRUE(SaveImageToTexture(shot, "Other.JPG"));
    kernel.SetReceiveFileCallback({});

    EXPECT_EQ(shown->GetWidth(), kScreenWidth);
    const auto saved = [&](const std::string& name, const char* format) {
        return MagickDecode(ReadBytes(home / ("Resources/Textures/" + name)), format, 3).UpsideDown();
    };
    EXPECT_EQ(Distance(saved("Shot.tga", "tga"), screen), 0);
    EXPECT_LE(Distance(saved("Other.JPG", "jpg"), screen), 16);
}

class TextureThreads : public TextureTest {};
INSTANTIATE_TEST_SUITE_P(, TextureThreads, testing::Values(DriverType::GLES2), [](const auto&) { return "ES2"; });

TEST_P(TextureThreads, AJPEGTextureMayBeReloadedAndReleasedWhileItIsDecoded)
{
    const Bytes file = MagickEncode(Bitmap::Gradient(640, 480, 3), "jpg");
    Write("Big.jpg", file);
    const uint32_t textureCount = kernel.GetTextures().GetCount();

    Ref<GFXTexture> texture = factory.GetResource<GFXTexture>("Big");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 0);
    ASSERT_TRUE(texture->Reload());
    EXPECT_EQ(Load("Big")->GetWidth(), 1024);

    ASSERT_TRUE(texture->Reload());
    texture = nullptr;
    while (factory.CollectGarbage() != 0)
        std::this_thread::yield();
    EXPECT_EQ(kernel.GetTextures().GetCount(), textureCount);

    Write("Cut.jpg", Bytes(file.begin(), file.begin() + file.size() / 2));
    EXPECT_EQ(Load("Cut")->GetDeviceHandle(), 0u);
    EXPECT_EQ(log.Problems().back(), "Could not load texture 'Cut'");

    // Left for the kernel's shutdown to wait for.
    EXPECT_TRUE(factory.GetResource<GFXTexture>("Big"));
}

class EditorTextureTest : private GLContext, public KernelFixture {
protected:
    EditorTextureTest() : GLContext(DriverType::GLES2, {8, 8}), KernelFixture(RunMode::Editor)
    {
        StartGraphics({.width = 8, .height = 8});
    }
};

TEST_F(EditorTextureTest, TheSourceIsPreferredUnlessItsConversionIsNewer)
{
    using namespace std::chrono_literals;
    const std::string stem = home / "Resources/Textures/A";
    WriteBytes(stem + ".tga", MakeTGA(Bitmap::Gradient(16, 16, 3)));
    WriteBytes(stem + ".dds", MakeDDS(Bitmap::Gradient(8, 8, 3), "dxt1"));

    for (const auto& [age, width] : {std::pair{0s, 16}, {-5s, 16}, {5s, 8}}) {
        std::filesystem::last_write_time(stem + ".tga", std::filesystem::last_write_time(stem + ".dds") - age);
        EXPECT_EQ(kernel.GetResourceFactory()->GetResource<GFXTexture>("A")->GetWidth(), width);
    }
}

} // namespace
} // namespace Corvane::EngineCore
