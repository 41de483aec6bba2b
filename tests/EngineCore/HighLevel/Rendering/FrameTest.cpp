#include "DeviceDisguise.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSfxAttributes.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "RenderingFixture.h"

namespace Corvane::Testing {
namespace {

class FrameTest : public RenderingOnBothDrivers {
protected:
    FrameTest() { device.RestoreMainRenderTarget(); }

    // Something near, something far, and passes that reset the context before and after them.
    void AddStillLife()
    {
        scene->SetBackgroundTexture(MakeTexture(0, 0, 120));
        AddShape(MakeQuad(1, 6), MakeGlowing(kRed), {-1, 0, 5});
        AddShape(MakeQuad(4, 2), MakeGlowing(kGreen), {2, 1, -5});
        scene->SetColorLevelsFactor(1);
        scene->SetColorLevelsRed(0.5f);
    }

    // What one eye sees, drawn as an ordinary frame.
    Picture RenderEye(float offset, const GFXRenderTarget::Viewport& viewport, float aspectScale)
    {
        const ObjectCameraAttributes::Lens saved = GetLens(camera);
        GetLens(camera).eyeShift = -offset;
        GetLens(camera).convergenceDistance = kConvergence;
        GetLens(camera).aspectRatioScale = aspectScale;
        camera.GetTransform().SetTranslation({offset, 0, 10}, Space::Global);
        device.GetRenderTarget()->SetViewport(viewport);

        const Picture picture = Render();

        device.GetRenderTarget()->SetViewport({});
        camera.GetTransform().SetTranslation({0, 0, 10}, Space::Global);
        GetLens(camera) = saved;
        return picture;
    }

    static constexpr float kConvergence = 10;
};
CORVANE_TEST_ON_BOTH_DRIVERS(FrameTest);

TEST_P(FrameTest, TheSkyShowsTheFaceThatIsLookedAt)
{
    for (uint8_t face = 0; face < kSkyBoxFaceCount; ++face)
        scene->SetSkyBoxFaceMap(SkyBoxFace(face), MakeTexture(40 * face, 200, 0));

    const Vector3 directions[] = {{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    const Vector3 eye{500, 20, 30};
    camera.GetTransform().SetTranslation(eye, Space::Global);
    for (int face = 0; face < 6; ++face) {
        Aim(camera, eye + directions[face]);
        EXPECT_THAT(Render().Center(), IsColor(40 * face, 200, 0)) << face;
    }
}

TEST_P(FrameTest, TheBackgroundLiesBehindTheShapesAndPostEffectsOverBoth)
{
    AddStillLife();
    const Picture picture = Render();
    EXPECT_THAT(At(picture, -2, 0), IsColor(128, 0, 0));
    EXPECT_THAT(At(picture, 5, -3), IsColor(0, 0, 120));
}

TEST_P(FrameTest, EachEyeGetsItsOwnPixels)
{
    AddStillLife();
    const struct {
        StereoMode mode;
        GFXRenderTarget::Viewport left, right;
        float aspectScale;
        bool (*isLeft)(int x, int y);
    } layouts[] = {
        {StereoMode::TopAndBottom, {0, 0.5f, 1, 0.5f}, {0, 0, 1, 0.5f}, 2, [](int, int y) { return y >= 50; }},
        {StereoMode::SideBySide, {0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}, 0.5f, [](int x, int) { return x < 80; }},
        {StereoMode::AlternateRows, {}, {}, 1, [](int, int y) { return y % 2 == 1; }},
        {StereoMode::AlternateColumns, {}, {}, 1, [](int x, int) { return x % 2 == 1; }},
    };

    for (const auto& layout : layouts) {
        const Picture left = RenderEye(-0.5f, layout.left, layout.aspectScale);
        Picture expected = RenderEye(0.5f, layout.right, layout.aspectScale);
        ASSERT_GT(left.CountDifferences(expected), 100);
        for (int i = 0; i < width * height; ++i) {
            if (layout.isLeft(i % width, i / width))
                expected.pixels[i] = left.pixels[i];
        }

        EXPECT_TRUE(renderer.RenderStereoscopicFrame(scene, 1, kConvergence, layout.mode, true));
        EXPECT_EQ(Capture().CountDifferences(expected), 0) << int(layout.mode);
        EXPECT_EQ(camera.GetTransform().GetTranslation(Space::Global), Vector3(0, 0, 10));
        EXPECT_EQ(GetLens(camera).aspectRatioScale, 1);
    }

    const Picture mono = Render();
    renderer.RenderStereoscopicFrame(scene, 1, kConvergence, StereoMode(5), true);
    EXPECT_EQ(Capture().CountDifferences(mono), 0);
}

TEST_P(FrameTest, InterlacedEyesKeepToTheirRowsAfterTheOceanAndTheShadows)
{
    const Ref<GFXMaterial> grey = MakeGlowing(GFXColor(0x303030FF));
    grey->SetCastsDynamicShadows(true);
    grey->SetReceivesDynamicShadows(true);
    AddShape(MakeQuad(12, 6), grey, {0, 3, -4});
    AddShape(MakeBox({1, 1, 1}), grey, {0, 2, 2});
    AddSun({0.5f, 0, -1})
        .GetAttributes<ObjectLightAttributes>()
        ->SetFlag(ObjectLightAttributes::Flag::CastsDynamicShadows);
    GetInstance(AddShape(MakeQuad(1, 3), MakeGlowing(kRed), {-2, 1, 5})).SetOpacity(128);
    scene->GetOcean().GetSettings().wavesAmplitude = 0.01f;
    ASSERT_TRUE(scene->CreateOcean(32, 1, 4));
    scene->PreRender();
    scene->UpdateOcean(0.1f);

    const auto renderEye = [&](float offset) {
        GetLens(camera).eyeShift = -offset;
        GetLens(camera).convergenceDistance = kConvergence;
        camera.GetTransform().SetTranslation({offset, 2, 10}, Space::Global);
        return Render();
    };
    const Picture left = renderEye(-0.5f);
    Picture expected = renderEye(0.5f);
    ASSERT_GT(left.CountDifferences(expected), 100);
    for (int i = 0; i < width * height; ++i) {
        if (i / width % 2 == 1)
            expected.pixels[i] = left.pixels[i];
    }

    camera.GetTransform().SetTranslation({0, 2, 10}, Space::Global);
    renderer.RenderStereoscopicFrame(scene, 1, kConvergence, StereoMode::AlternateRows, true);
    EXPECT_EQ(Capture().CountDifferences(expected), 0);
}

TEST_P(FrameTest, ACamerasMapIsFilledBeforeTheMainViewShowsIt)
{
    const Ref<GFXRenderMap> map = Make<GFXRenderMap>();
    AddCamera({100, 0, 10}).GetAttributes<ObjectCameraAttributes>()->SetRenderMap(map);
    AddShape(MakeQuad(5, 5), MakeGlowing(kGreen), {102.5f, 2.5f, 0});
    environment.background.color = GFXColor(0x0000FFFF);

    const Ref<GFXMaterial> monitor = MakeGlowing(kWhite);
    monitor->SetBaseMap(map);
    AddShape(MakeQuad(8, 8), monitor);
    AddShape(MakeQuad(2, 2), monitor, {97.5f, -2.5f, 0});

    for (bool framebuffers : {true, false}) {
        DeviceDisguise disguise(device);
        disguise.capabilities.framebufferObjects = framebuffers;
        const Picture picture = Render();
        EXPECT_THAT(At(picture, 0.5f, 0.5f), IsColor(0, 255, 0));
        EXPECT_THAT(At(picture, 3.5f, 3.5f), IsColor(0, 255, 0));
        EXPECT_THAT(At(picture, -0.5f, 2), IsColor(0, 0, 255));
        EXPECT_THAT(At(picture, 2, -0.5f), IsColor(0, 0, 255));
        // The monitor in the map's own view cannot show the map.
        if (framebuffers) {
            EXPECT_THAT(At(picture, -2, -2), IsColor(255, 255, 255));
        }
    }
}

// A map that is copied is drawn over the whole target first, where the first eye already is.
TEST_P(FrameTest, BothEyesSeeACamerasMapWhetherItIsCopiedOrNot)
{
    const Ref<GFXRenderMap> map = Make<GFXRenderMap>();
    AddCamera({100, 0, 10}).GetAttributes<ObjectCameraAttributes>()->SetRenderMap(map);
    AddShape(MakeQuad(5, 5), MakeGlowing(kGreen), {102.5f, 2.5f, 0});
    environment.background.color = GFXColor(0x0000FFFF);
    const Ref<GFXMaterial> monitor = MakeGlowing(kWhite);
    monitor->SetBaseMap(map);
    AddShape(MakeQuad(4, 4), monitor, {-2.5f, 0, 0});
    AddShape(MakeQuad(1, 3), MakeGlowing(kRed), {2.5f, 0, 2});

    for (StereoMode mode : {StereoMode::TopAndBottom, StereoMode::SideBySide}) {
        const auto render = [&](bool framebuffers) {
            DeviceDisguise disguise(device);
            disguise.capabilities.framebufferObjects = framebuffers;
            EXPECT_TRUE(renderer.RenderStereoscopicFrame(scene, 1, kConvergence, mode, true));
            return Capture();
        };
        const Picture direct = render(true);
        EXPECT_GT(std::ranges::count_if(direct.pixels, [](const Pixel& pixel) { return pixel[1] > 100; }), 100);
        EXPECT_EQ(render(false).CountDifferences(direct, 2), 0) << int(mode);
    }
}

TEST_P(FrameTest, AMovieKeepsItsProportionsOnATurnedScreen)
{
    const Ref<GFXTexture> texture = MakeTexture(0, 200, 0);
    const auto countLit = [&](int16_t rotation) {
        device.GetOptions().screenRotation = rotation;
        device.BeginFrame(false);
        renderer.RenderOverlayMovie({texture, 4, 2});
        device.EndFrame();
        return std::ranges::count_if(Capture().pixels, [](const Pixel& pixel) { return pixel[1] > 100; });
    };
    EXPECT_EQ(countLit(0), 160 * 80);
    EXPECT_EQ(countLit(90), 100 * 50);
}

TEST_P(FrameTest, BarsAndFadeCoverTheFrameAndASuspendedOneIsLeftAsItWas)
{
    environment.background.color = GFXColor(0xC80000FF);
    RendererEffectManager& effects = renderer.GetEffectManager();
    effects = {RendererEffectManager::Mode::Fade, RendererEffectManager::BarsMode::TopAndBottom, GFXColor(0x0000FFFF),
               0.5f};
    const Picture picture = Render();
    EXPECT_THAT(picture.At(80, 10), IsColor(100, 0, 127));
    EXPECT_THAT(picture.At(80, 9), IsColor(0, 0, 127));

    effects = {.mode = RendererEffectManager::Mode::Suspended, .fadeColour = {}};
    EXPECT_EQ(Render().CountDifferences(picture), 0);
}

TEST_P(FrameTest, CurvesTrailsAndParticlesAppearWhereTheirObjectsAre)
{
    GFXCurve& curve = *AddObject(ObjectType::Shape, {0, 3.05f, 0}).GetAttributes<ObjectShapeAttributes>()->AddCurve();
    curve.AddPoint({-2, 0, 0});
    curve.AddPoint({2, 0, 0});
    curve.SetStartColor(kGreen);
    curve.SetEndColor(kGreen);

    const Ref<GFXParticleSystem> system = Make<GFXParticleSystem>();
    ParticleSettings& settings = system->GetSettings();
    settings.flags.Set({ParticleFlag::StepOnMainThread, ParticleFlag::LocalSpace});
    settings.initialSpeed = settings.sizeRandomness = settings.lifeTimeRandomness = 0;
    settings.colors.fill(GFXColor(0xFF0000FF));
    settings.sizes.fill(1);
    Object& emitter = AddObject(ObjectType::Sfx, {-4, 0, 0});
    emitter.GetAttributes<ObjectSfxAttributes>()->AddParticleSystem(system);
    AddShape(MakeQuad(1, 4), MakeGlowing(kBlue), {-3, 0, 1});

    Object& sword = AddObject(ObjectType::Sfx);
    GFXPolygonTrailInstance& trail = *sword.GetAttributes<ObjectSfxAttributes>()->AddTrail(Make<GFXPolygonTrail>());
    trail.SetAnchor1({0, -3, 0});
    trail.Start();
    for (int step = 0; step < 5; ++step) {
        sword.GetTransform().SetTranslation({1.0f + step, 0, 0}, Space::Global);
        scene->PreRender();
        scene->RunOneFrame(0.06f);
    }

    const Picture picture = Render();
    EXPECT_GT(At(picture, 1, 3.05f)[1], 100);
    EXPECT_THAT(At(picture, -4.5f, 0.5f), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, -3.3f, 0.5f), IsColor(0, 0, 255));
    EXPECT_THAT(At(picture, -5.5f, 0), IsColor(0, 0, 0));
    EXPECT_GT(At(picture, 4.5f, -1.5f)[0], 50);
    EXPECT_THAT(At(picture, 4.5f, 1), IsColor(0, 0, 0));
}

TEST_P(FrameTest, ASteadyFrameAllocatesNothing)
{
    AddStillLife();
    scene->SetSkyBoxFrontFaceMap(MakeTexture(0, 0, 200));
    const Ref<GFXMesh> box = MakeBox({1, 1, 1});
    const Ref<GFXMaterial> materials[] = {MakeLit(kRed), MakeGlowing(kGreen), MakeLit(kBlue)};
    materials[0]->SetCastsDynamicShadows(true);
    materials[1]->SetReceivesDynamicShadows(true);
    materials[2]->SetOpacity(100);
    for (int i = 0; i < 300; ++i)
        AddShape(box, materials[i % 3], {i % 20 - 10.0f, i / 20 - 7.0f, float(i % 3)});
    AddSun({1, 0, -1})
        .GetAttributes<ObjectLightAttributes>()
        ->SetFlag(ObjectLightAttributes::Flag::CastsDynamicShadows);
    AddCamera({0, 0, 20}).GetAttributes<ObjectCameraAttributes>()->SetRenderMap(Make<GFXRenderMap>());

    kernel.Render(true);
    const uint64_t allocations = Memory::GetAllocationCount();
    for (int frame = 0; frame < 10; ++frame)
        kernel.Render(true);
    EXPECT_EQ(Memory::GetAllocationCount(), allocations);

    // Without a main view only the map is drawn, and nothing gathered for the shadows piles up.
    scene->SetCurrentCamera(nullptr);
    kernel.Render(true);
    const uint64_t mapOnly = Memory::GetAllocationCount();
    for (int frame = 0; frame < 40; ++frame)
        kernel.Render(true);
    EXPECT_EQ(Memory::GetAllocationCount(), mapOnly);
}

class BloomTest : public RenderingFixture {
protected:
    BloomTest() : RenderingFixture(DriverType::GLES2, true) {}
};

TEST_F(BloomTest, BloomSpreadsBrightShapesAndLeavesShadowsInPlace)
{
    AddShape(MakeQuad(2, 2), MakeGlowing(kWhite), {-5, 0, 0});
    const Ref<GFXMaterial> grey = MakeGlowing(GFXColor(0x303030FF));
    grey->SetCastsDynamicShadows(true);
    grey->SetReceivesDynamicShadows(true);
    AddShape(MakeQuad(6, 6), grey, {4, 0, 0});
    AddShape(MakeBox({1, 1, 1}), grey, {2, 0, 2});
    AddSun({1, 0, -1})
        .GetAttributes<ObjectLightAttributes>()
        ->SetFlag(ObjectLightAttributes::Flag::CastsDynamicShadows);

    scene->SetBloomIntensity(2);
    scene->SetBloomThreshold(1);
    EXPECT_THAT(At(Render(), -3.8f, 0), IsColor(0, 0, 0));

    scene->SetBloomThreshold(0.7f);
    const Picture picture = Render();
    EXPECT_GT(At(picture, -3.8f, 0)[0], 10);
    EXPECT_THAT(At(picture, 4.3f, 0), IsColor(48, 48, 48, 4));
    EXPECT_THAT(At(picture, 6.5f, 2.5f), IsColor(96, 96, 96, 4));
}

} // namespace
} // namespace Corvane::Testing
