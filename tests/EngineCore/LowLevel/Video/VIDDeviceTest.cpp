#include "EngineCore/LowLevel/Video/VIDDevice.h"

#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Video/DVProcessor.h"
#include "support/ByteBuilder.h"
#include "support/GameFixture.h"
#include "support/GraphicsFixture.h"
#include "support/TestCamera.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

TEST(VIDCaptureOutputTest, KeepsTheLatestFrameTurnedInRGBA)
{
    // 3 × 2 camera pixels, rows padded to 16 bytes; pixel c = 10 y + x is (blue c, green 100 + c, red 200 + c,
    // alpha 255 - c).
    std::vector<uint8_t> camera(32, 0xEE);
    for (uint8_t y = 0; y < 2; ++y) {
        for (uint8_t x = 0; x < 3; ++x) {
            const uint8_t c = uint8_t(10 * y + x);
            const uint8_t pixel[] = {c, uint8_t(100 + c), uint8_t(200 + c), uint8_t(255 - c)};
            std::ranges::copy(pixel, camera.begin() + y * 16 + x * 4);
        }
    }
    Mutex frameMutex;
    VIDCaptureOutput output(frameMutex);
    std::vector<uint8_t> kept(24);
    EXPECT_FALSE(output.CopyCurrentFrame(kept, true));

    output.ReceiveFrame({camera, 3, 2, 16});
    EXPECT_EQ(output.GetCameraFrameSize().width, 3);
    EXPECT_EQ(output.GetCameraFrameSize().height, 2);
    ASSERT_TRUE(output.CopyCurrentFrame(kept, true));
    // Two wide and three high: rows from the camera's last column to its first, each read from the bottom up.
    const std::vector<uint8_t> turned = {212, 112, 12, 243, 202, 102, 2,  253, 211, 111, 11, 244,
                                         201, 101, 1,  254, 210, 110, 10, 245, 200, 100, 0,  255};
    EXPECT_EQ(kept, turned);

    // A frame cut short is dropped, and too small a destination gets nothing.
    output.ReceiveFrame({std::span(camera).first(30), 3, 2, 16});
    output.ReceiveFrame({camera, 5, 2, 16});
    std::vector<uint8_t> again(24);
    ASSERT_TRUE(output.CopyCurrentFrame(again, false));
    EXPECT_EQ(again, turned);
    std::vector<uint8_t> small(23);
    EXPECT_FALSE(output.CopyCurrentFrame(small, false));
}

TEST(VIDCaptureOutputTest, ThePresetFollowsTheWantedPixelCount)
{
    const struct {
        uint16_t width, height;
        VIDSessionPreset preset;
    } cases[] = {{160, 120, VIDSessionPreset::Low},    {121, 160, VIDSessionPreset::Medium},
                 {320, 240, VIDSessionPreset::Medium}, {321, 240, VIDSessionPreset::High},
                 {0, 0, VIDSessionPreset::Low},        {0xFFFF, 0xFFFF, VIDSessionPreset::High}};
    for (const auto& c : cases)
        EXPECT_EQ(GetSessionPreset(c.width, c.height), c.preset) << c.width << " × " << c.height;
}

// With no camera, as on this machine, capture is refused quietly wherever it is asked for.
class NoCameraTest : public GameFixture {};

TEST_F(NoCameraTest, ListsNoCameraAndRefusesEveryCapture)
{
    VIDDevice& video = *kernel.GetVIDDevice();
    EXPECT_EQ(video.GetCaptureDeviceList().GetCount(), 0u);
    EXPECT_FALSE(video.StartCapture());
    EXPECT_FALSE(video.AddCaptureTextureUser());
    const Ref<GFXPixelMap> map = Resource::GetFactory().CreateTemporaryResource<GFXPixelMap>();
    EXPECT_FALSE(video.StartCaptureToPixelMap(map.Get()));
    uint16_t width = 1, height = 1;
    EXPECT_FALSE(video.GetCaptureSize(width, height));
    EXPECT_EQ(width + height, 0);
    EXPECT_EQ(video.GetCaptureTexture(), nullptr);
    EXPECT_THAT(log.Problems(), testing::IsEmpty());

    EXPECT_EQ(RunScript("local c = hud.newComponent(application.getCurrentUser(), 10)"
                        " probe.trace(video.getCaptureDeviceCount(), video.getCaptureDeviceNameAt(0),"
                        " video.startCaptureToPixelMap('Cam'), video.getCaptureWidth(), video.getCaptureHeight())"
                        " hud.destroyComponent(c)"),
              "0,,false,0,0");
    EXPECT_EQ(video.GetCaptureTextureUserCount(), 0u);
}

// The game pauses the camera-image processor with itself; the processor is not in use, so zones stay as they are.
TEST_F(NoCameraTest, TheCameraImageProcessorFollowsTheGamesPause)
{
    const DVProcessor& processor = *kernel.GetDVProcessor();
    EXPECT_FALSE(processor.IsRunning());
    EXPECT_FALSE(processor.GetThread().IsSuspended());
    game->Pause();
    EXPECT_TRUE(processor.GetThread().IsSuspended());
    game->Resume();
    EXPECT_FALSE(processor.GetThread().IsSuspended());
    game->Stop();
    EXPECT_TRUE(processor.GetThread().IsSuspended());
    game->Start();
    EXPECT_FALSE(processor.GetThread().IsSuspended());

    DVProcessor lone(kernel.GetVIDDevice());
    lone.Stop();
    lone.ClearZones();
    EXPECT_FALSE(lone.GetThread().IsStopRequested());
    lone.Suspend(true);
    EXPECT_TRUE(lone.GetThread().IsSuspended());
    lone.GetThread().Analyse();
    EXPECT_EQ(lone.GetThread().GetZoneCount(), 0u);
}

// The camera stand-in films 480 × 360; the game runs at 60 frames a second and draws into 64 × 64 pixels.
class CaptureTest : protected TestCamera, private GLContext, public GameFixture {
protected:
    static constexpr float kGameFrame = 1.0f / 60;

    CaptureTest() : GLContext(DriverType::GLES2, {64, 64})
    {
        StartGraphics({});
        for (const auto& [name, side] : {std::pair{"Cam", 512}, {"Small", 100}})
            ByteBuilder()
                .Header(1)
                .U32(0)
                .U16(uint16_t(side), uint16_t(side))
                .Save(home / ("Resources/PixelMaps/" + std::string(name) + ".pmp"));
    }
    ~CaptureTest() override { ExpectNoGLError(); }

    TestCamera& GetCamera() { return *this; }
    VIDDevice& video = *kernel.GetVIDDevice();

    // Films a frame before each game frame, as a camera faster than the capture rate would.
    void Run(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            GetCamera().Film();
            Step(1, kGameFrame);
        }
    }

    static Ref<GFXPixelMap> GetMap(std::string_view name)
    {
        return Resource::GetFactory().GetResource<GFXPixelMap>(name);
    }

    // Whether the map's corner holds frame `frame` of the pattern, turned.
    static bool HoldsFrame(const GFXPixelMap& map, uint32_t frame)
    {
        const std::span<const uint8_t> pixels = map.GetPixelBuffer();
        for (uint32_t j = 0; j < 480; ++j) {
            for (uint32_t i = 0; i < 360; ++i) {
                const std::array<uint8_t, 4> expected = PatternAt(479 - j, 359 - i, frame);
                if (!std::equal(expected.begin(), expected.end(), pixels.begin() + (j * map.GetWidth() + i) * 4))
                    return false;
            }
        }
        return true;
    }
};

TEST_F(CaptureTest, AFrameReachesThePixelMapTurnedAtMostAtTheCaptureRate)
{
    EXPECT_EQ(RunScript("probe.trace(video.getCaptureDeviceCount(), video.getCaptureDeviceNameAt(0),"
                        " video.getCaptureDeviceNameAt(256), video.getCaptureDeviceNameAt(1),"
                        " video.getCaptureHorizontalFlip())"),
              "1,Test pattern,Test pattern,,true");
    EXPECT_EQ(RunScript("video.setCaptureWidth(640) video.setCaptureHeight(480) video.setCaptureRate(15)"
                        " probe.trace(video.startCaptureToPixelMap('Nothing'), video.startCaptureToPixelMap('Cam'),"
                        " video.getCaptureWidth(), video.getCaptureHeight())"),
              "false,true,480,640");
    EXPECT_EQ(GetCamera().GetPreset(), VIDSessionPreset::High);
    EXPECT_EQ(GetCamera().GetRate(), 15);

    const Ref<GFXPixelMap> map = GetMap("Cam");
    uint32_t copies = 0;
    uint8_t shown = map->GetPixelBuffer()[0];
    for (int i = 0; i < 60; ++i) {
        Run(1);
        if (const uint8_t red = map->GetPixelBuffer()[0]; red != shown) {
            ++copies;
            shown = red;
        }
    }
    EXPECT_GE(copies, 12u);
    EXPECT_LE(copies, 15u);
    EXPECT_TRUE(HoldsFrame(*map, shown));
    EXPECT_EQ(RunScript("probe.trace(video.getCaptureWidth(), video.getCaptureHeight())"), "360,480");

    // The flip flag reaches the copy, which does not mirror.
    RunScript("video.setCaptureHorizontalFlip(false)");
    Run(6);
    EXPECT_NE(map->GetPixelBuffer()[0], shown);
    EXPECT_TRUE(HoldsFrame(*map, map->GetPixelBuffer()[0]));

    // A map too small for the frame gets none of it.
    EXPECT_EQ(RunScript("probe.trace(video.startCaptureToPixelMap('Small'))"), "true");
    Run(10);
    const std::span<const uint8_t> small = GetMap("Small")->GetPixelBuffer();
    EXPECT_TRUE(std::ranges::all_of(small, [](uint8_t byte) { return byte == 0; }));

    EXPECT_EQ(RunScript("video.stopCapture() probe.trace(video.getCaptureWidth())"), "0");
    EXPECT_FALSE(GetCamera().IsRunning());
}

TEST_F(CaptureTest, SettingsTakeEffectAtTheNextStartAndResetKeepsOnlyTheFlip)
{
    EXPECT_EQ(RunScript("video.setCaptureWidth(2000) video.setCaptureHeight(-5) video.setCaptureRate(100)"
                        " video.setCaptureHorizontalFlip(false) probe.trace(video.getCaptureHorizontalFlip())"),
              "false");
    EXPECT_EQ(video.GetCaptureWidth(), 1024);
    EXPECT_EQ(video.GetCaptureHeight(), 0);
    EXPECT_EQ(video.GetCaptureRate(), 60);
    RunScript("video.setCaptureRate(0)");
    EXPECT_EQ(video.GetCaptureRate(), 1);

    // The preset's frame size stands until the first frame.
    video.SetCaptureWidth(160);
    video.SetCaptureHeight(120);
    ASSERT_TRUE(video.StartCapture());
    EXPECT_EQ(GetCamera().GetPreset(), VIDSessionPreset::Low);
    EXPECT_EQ(RunScript("probe.trace(video.getCaptureWidth(), video.getCaptureHeight())"), "120,160");
    RunScript("video.setActiveCaptureDevice(3)");
    EXPECT_EQ(video.GetCaptureDevice(), 0);
    video.StopCapture();
    RunScript("video.setActiveCaptureDevice(259)");
    EXPECT_EQ(video.GetCaptureDevice(), 3);
    EXPECT_FALSE(video.StartCapture()) << "there is one camera";

    game->Stop();
    EXPECT_EQ(video.GetCaptureWidth(), 320);
    EXPECT_EQ(video.GetCaptureHeight(), 240);
    EXPECT_EQ(video.GetCaptureRate(), 15);
    EXPECT_EQ(video.GetCaptureDevice(), 0);
    EXPECT_FALSE(video.GetCaptureHorizontalFlip());
    ASSERT_TRUE(video.StartCapture());
    EXPECT_EQ(GetCamera().GetPreset(), VIDSessionPreset::Medium);
}

TEST_F(CaptureTest, AHUDCameraViewShowsTheFrameAndKeepsTheCameraOnItself)
{
    // A view refused while the camera cannot start must not give back a hold that it never had.
    const std::string refused = RunScript("video.setActiveCaptureDevice(1)"
                                          " local c = hud.newComponent(application.getCurrentUser(), 10)"
                                          " video.setActiveCaptureDevice(0)"
                                          " probe.trace(video.startCaptureToPixelMap('Cam'))");
    EXPECT_EQ(refused, "true");
    EXPECT_EQ(video.GetCaptureTextureUserCount(), 0u);
    EXPECT_EQ(RunScript("local c = hud.newComponent(application.getCurrentUser(), 10, 'view')"
                        " hud.setComponentSize(c, 100, 100) hud.setComponentPosition(c, 50, 50)"
                        " hud.setComponentVisible(c, true) hud.setComponentForegroundColor(c, 128, 128, 128, 255)"
                        " hud.destroyComponent(hud.getComponentAt(application.getCurrentUser(), 0))"
                        " video.stopCapture() probe.trace(hud.getComponentCount(application.getCurrentUser()))"),
              "1");
    EXPECT_TRUE(GetCamera().IsRunning());
    EXPECT_EQ(video.GetCaptureTextureUserCount(), 1u);

    Run(1);
    InGame([&] { kernel.Render(true); });
    ASSERT_NE(video.GetCaptureTexture(), nullptr);
    EXPECT_EQ(video.GetCaptureTexture()->GetWidth(), 512);
    EXPECT_EQ(video.GetCaptureTexture()->GetHeight(), 512);
    // The view's point at (u, v) from its lower left shows the kept pixel (360 u, 480 v).
    const Picture picture = Picture::Read(64, 64);
    const auto expect = [&](float u, float v) {
        const std::array<uint8_t, 4> kept = PatternAt(479 - uint32_t(480 * v), 359 - uint32_t(360 * u), 0);
        EXPECT_THAT(picture.At(int(64 * u), int(64 * v)), IsColor(kept[0], kept[1], kept[2], 6)) << u << ", " << v;
    };
    expect(0.5f, 0.5f);
    expect(0.25f, 0.75f);
    expect(0.8f, 0.2f);

    RunScript("hud.destroyComponent(hud.getComponent(application.getCurrentUser(), 'view'))");
    EXPECT_FALSE(GetCamera().IsRunning());
    EXPECT_EQ(video.GetCaptureTexture(), nullptr);
}

} // namespace
} // namespace Corvane::Testing
