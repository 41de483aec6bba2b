// The device's life, its viewport and its rings.
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/GraphicsFixture.h"

#include <string_view>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class Device : public OnBothDrivers {
protected:
    Device() : OnBothDrivers(64, 32) {}
};
CORVANE_TEST_ON_BOTH_DRIVERS(Device);

class DeviceWithoutContext : public KernelFixture {};

TEST_P(Device, TakesItsBackEndFromTheContextAndCanStartAgain)
{
    for (int life = 0; life < 2; ++life) {
        const GFXDeviceCapabilities& capabilities = device.GetCapabilities();
        EXPECT_EQ(device.GetDriverType(), GetParam());
        EXPECT_EQ(capabilities.apiLevel, IsES2() ? 20u : 11u);
        EXPECT_EQ(capabilities.fixedFunctionPipeline, !IsES2());
        // The fixed-function pipeline takes an instance's colours and light-map coordinates from one buffer.
        EXPECT_EQ(capabilities.mergedInstanceBuffers, !IsES2());
        EXPECT_EQ(device.GetOptions().useFragmentPrograms, IsES2());
        EXPECT_TRUE(capabilities.stencilBuffer && capabilities.framebufferObjects && capabilities.pvrtcTextures);
        // The software rasteriser's anisotropic filter has no bound on its cost, so it is left unused.
        if (std::string_view(capabilities.adapterName.data()).find("llvmpipe") != std::string_view::npos) {
            EXPECT_EQ(capabilities.maxAnisotropy, 1u) << capabilities.adapterName.data();
        }
        for (const char* line : {"00) 64 x 32", "Window created : 64x32", "Graphic device initialized !"})
            EXPECT_TRUE(log.Contains(line)) << line;

        device.GetInputs().clearColor = GFXColor(0x204060FF);
        EXPECT_TRUE(device.BeginFrame(true) && device.EndFrame());
        EXPECT_THAT(ReadPicture().Center(), IsColor(0x20, 0x40, 0x60, 0));

        // Starting again only lets go of what is bound.
        device.SetMaterial(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>().Get());
        EXPECT_TRUE(GFXDeviceCreate(device, {.width = 64, .height = 32}));
        EXPECT_TRUE(device.IsInitialized() && !device.GetInputs().material);

        EXPECT_TRUE(GFXDeviceDestroy(device));
        EXPECT_FALSE(device.IsInitialized() || device.BeginFrame(true));
        log.Clear();
        StartGraphics({GetParam(), 64, 32});
    }
}

TEST_P(Device, DoesNotStartWithoutItsDefaultResources)
{
    GFXDeviceDestroy(device);
    Resource::GetFactory().SetCreator(GFXMaterial::kType, [] { return Ref<Resource>(); });
    log.Clear();
    EXPECT_FALSE(GFXDeviceCreate(device, {.width = 64, .height = 32}));
    EXPECT_FALSE(device.IsInitialized() || log.Contains("initialized !"));
}

TEST_F(DeviceWithoutContext, FailsToStartAndThenDoesNothing)
{
    GFXDevice& device = *kernel.GetGFXDevice();
    EXPECT_FALSE(GFXDeviceCreate(device, {.width = 8, .height = 8}));
    EXPECT_FALSE(device.IsInitialized() || log.Contains("initialized !"));
    EXPECT_FALSE(device.BeginFrame(true));
    EXPECT_EQ(device.CreateVertexBuffer(16, false), 0u);

    log.Clear();
    EXPECT_TRUE(GFXDeviceDestroy(device));
    EXPECT_TRUE(log.Messages().empty());
}

TEST_P(Device, TheViewportIsAFractionOfTheTargetAndItsAspectTurnsWithTheScreen)
{
    device.GetRenderTarget()->SetViewport({0.25f, 0.5f, 0.5f, 0.25f});
    device.SetupViewport(2);
    EXPECT_EQ(device.GetViewport(), (PixelRectangle{16, 16, 32, 8}));
    EXPECT_EQ(device.GetViewportAspect(), 0.5f);

    device.GetOptions().screenRotation = -90;
    device.SetupViewport(1);
    EXPECT_EQ(device.GetViewportAspect(), 4.0f);

    device.GetRenderTarget()->SetViewport({0, 0, 0, 1});
    device.SetupViewport(1);
    EXPECT_EQ(device.GetViewportAspect(), 1.0f);
}

TEST_P(Device, TheViewMatrixGivesTheCameraItsPlaceAndAxes)
{
    Matrix44 view;
    view.SetInverse(Matrix44::FromRows({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {5, 6, 7}));
    device.SetViewMatrix(view, nullptr);
    const CameraFrame& camera = device.GetInputs().camera;
    EXPECT_TRUE(camera.position.IsEqualTo({5, 6, 7}, 1e-4f));
    EXPECT_TRUE(camera.right.IsEqualTo({0, 0, -1}, 1e-4f));
    EXPECT_TRUE(camera.forward.IsEqualTo({1, 0, 0}, 1e-4f));
}

TEST_P(Device, ARingStartsOverBeforeItsEndAndKeepsItsQuadsInStepAsItGrows)
{
    VertexRing& ring = device.GetResources().GetRing(VertexRingKind::Vegetation);
    ASSERT_TRUE(ring.Ensure(1000));
    const auto place = [&](uint32_t count) { return ring.Reserve(count) ? int(ring.Commit().first) : -1; };
    EXPECT_EQ(place(600), 0);
    EXPECT_EQ(place(400), 0);
    EXPECT_EQ(place(599), 400);
    EXPECT_EQ(place(1001), -1);

    ASSERT_TRUE(ring.Ensure(1500));
    EXPECT_EQ(ring.GetBuffer()->GetTexCoord(999, 0), Vector2(0, 1));
    EXPECT_EQ(ring.GetBuffer()->GetTexCoord(1000, 0), Vector2(0, 0));
    EXPECT_EQ(ring.GetBuffer()->GetTexCoord(1001, 0), Vector2(1, 1));
}

} // namespace
} // namespace Corvane::Testing
