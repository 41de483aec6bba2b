#include "EngineCore/LowLevel/Core/Images/ImageFileInfo.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXPixelBuffer.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureClip.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureCube.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/KernelFixture.h"
#include "support/TestImages.h"

#include <cmath>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;

class TextureResourcesTest : public KernelFixture {
protected:
    ResourceFactory& factory = *kernel.GetResourceFactory();
};

TEST_F(TextureResourcesTest, AClipRepeatsItsFramesOverItsDuration)
{
    const std::string path = home / "Resources/TextureClips/Fire.txc";
    ByteBuilder().Header(2).U32(1).Str("Gone").F32(2).Save(path);
    const auto clip = factory.GetResource<GFXTextureClip>("Fire");
    ASSERT_TRUE(clip);
    EXPECT_EQ(log.Problems().back(), "Could not load texture");
    EXPECT_FALSE(clip->GetFrameAtTime(0.0f));

    // An imported frame is stored under the name that its own file has.
    for (const char* name : {"0", "1", "@@ImPOrT@@2", "3"}) {
        const auto frame = factory.CreateTemporaryResource<GFXTexture>();
        frame->SetName(name);
        clip->AddFrame(frame);
    }
    std::string played;
    for (float time : {0.0f, 0.5f, 1.99f, 2.0f, -0.5f, -1e-10f, NAN})
        played += clip->GetFrameAtTime(time)->GetName().View();
    EXPECT_EQ(played, "0130300");

    clip->RemoveFrame(1);
    ASSERT_TRUE(clip->Save());
    EXPECT_EQ(ReadBytes(path), ByteBuilder().Header(2).U32(3).Str("0").Str("2").Str("3").F32(2).Get());

    ReplaceFile(path, ByteBuilder().Header(1).U32(0));
    ASSERT_TRUE(clip->Reload());
    EXPECT_EQ(clip->GetDuration(), 2.0f);
    EXPECT_EQ(kernel.GetTextures().GetCount(), 0u);

    ReplaceFile(path, ByteBuilder().Header(2).U32(0xFFFFFFFF).Str("0"));
    EXPECT_FALSE(clip->Reload());
}

TEST_F(TextureResourcesTest, RenderMapsAndCubesSaveWhatTheyKnow)
{
    const std::string mapPath = home / "Resources/RenderMaps/Mirror.rmp";
    ByteBuilder().Header(1).U32(77).U16(512, 128).Save(mapPath);
    const auto map = factory.GetResource<GFXRenderMap>("Mirror");
    ASSERT_TRUE(map);
    map->SetDesiredHeight(64);
    ASSERT_TRUE(map->Save());
    EXPECT_EQ(ReadBytes(mapPath), ByteBuilder().Header(1).U32(77).U16(512, 64).Get());

    const std::string cubePath = home / "Resources/TextureCubes/Sky.tcm";
    ByteBuilder().Header(1).Text("ignored").Save(cubePath);
    const auto cube = factory.GetResource<GFXTextureCube>("Sky");
    ASSERT_TRUE(cube && cube->Save());
    EXPECT_EQ(ReadBytes(cubePath), ByteBuilder().Header(1).Get());
}

TEST_F(TextureResourcesTest, ATextureNeedsAStartedDevice)
{
    EXPECT_FALSE(factory.CreateTemporaryResource<GFXTexture>()->CreateColor(4, 4, GFXTextureUsage::Dynamic));
    EXPECT_TRUE(log.Contains("Graphic device not initialized"));
}

TEST_F(TextureResourcesTest, APixelBufferLocksOnlyWhatItHolds)
{
    using enum GFXPixelBuffer::LockMode;
    const Ref<GFXPixelBuffer> buffer = GFXPixelBuffer::Create(100, GFXPixelBufferFormat::BGR);
    ASSERT_TRUE(buffer->Lock(Write, 10, 0));
    EXPECT_EQ(buffer->GetLockedData().data(), buffer->GetData().data() + 30);
    EXPECT_EQ(buffer->GetLockedData().size(), 270u);
    EXPECT_FALSE(buffer->Lock(Read, 100, 1));

    EXPECT_FALSE(GFXPixelBuffer::Create(0, GFXPixelBufferFormat::RGBA)->Lock(Read));
    EXPECT_FALSE(GFXPixelBuffer::Create(4, GFXPixelBufferFormat(5)));
    EXPECT_FALSE(GFXPixelBuffer::Create(UINT32_MAX, GFXPixelBufferFormat::RGBA));
    EXPECT_EQ(log.Problems(), (LogCapture::Lines{"Locking an empty pixel buffer", "Unknown pixel buffer pixel format",
                                                 "Not enougth memory to allocate pixel buffer data"}));
}

TEST_F(TextureResourcesTest, TheSizeOfAnImageIsReadFromItsFile)
{
    const std::string path = home / "image";
    const Bitmap picture = Bitmap::Gradient(12, 5, 3);
    Bytes ddz = MagickEncode(picture, "dds");
    ddz[2] = 'Z';

    for (const auto& [getInfo, file] : {std::pair{&ImageUtils::GetTGAFileInfo, MagickEncode(picture, "tga")},
                                        {&ImageUtils::GetJPGFileInfo, MagickEncode(picture, "jpg")},
                                        {&ImageUtils::GetDDSFileInfo, MagickEncode(picture, "dds")},
                                        {&ImageUtils::GetDDZFileInfo, ddz}}) {
        ReplaceFile(path, file);
        const ImageInfo info = getInfo(path.c_str()).value();
        EXPECT_EQ(std::tuple(info.width, info.height, info.bytesPerPixel), std::tuple(12u, 5u, 3u));
    }
    EXPECT_FALSE(ImageUtils::GetDDSFileInfo(path.c_str()));
}

} // namespace
} // namespace Corvane::EngineCore
