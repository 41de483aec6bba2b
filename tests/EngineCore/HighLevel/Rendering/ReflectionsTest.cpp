#include "DeviceDisguise.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectReflectorAttributes.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "RenderingFixture.h"

namespace Corvane::Testing {
namespace {

// The camera looks down on the plane y = 0, over which hangs a red box, and under which lies a green one.
class ReflectionsTest : public testing::WithParamInterface<DriverType>, public RenderingFixture {
protected:
    ReflectionsTest() : RenderingFixture(GetParam())
    {
        camera.GetTransform().SetTranslation({0, 4, 10}, Space::Global);
        Aim(camera, {});
    }

    // A floor that shows one of its maps in screen space.
    ObjectReflectorAttributes& AddFloor(GFXRenderMap* map, bool upsideDown)
    {
        const Ref<GFXMaterial> material = MakeGlowing(kWhite);
        material->SetBaseMap(map);
        material->SetTwoSided(true);
        material->CreateBaseMapTextureMappingModifier().mode = TextureMappingModifier::Mode::ScreenProjection;

        Object& floor = AddShape(MakeQuad(30, 16), material);
        Aim(floor, Vector3::UnitY());
        if (upsideDown) {
            GetInstance(floor).SetAdditionalBaseMapUVScale(0, {1, -1});
            GetInstance(floor).SetAdditionalBaseMapUVOffset(0, {0, 1});
        }
        // It lies on the clip plane, where rounding would decide whether it shows in its own maps.
        floor.SetFlag(ObjectFlag::NotReflectable);
        floor.SetFlag(ObjectFlag::NotRefractable);
        floor.CreateAttributes(ObjectType::Reflector);
        return *floor.GetAttributes<ObjectReflectorAttributes>();
    }

    static constexpr Vector3 kAbove{1.5f, 2, 0};
    static constexpr Vector3 kMirrored{1.5f, -2, 0};
    static constexpr Vector3 kBelow{-1.5f, -2, 0};

    Object& above = AddShape(MakeBox({1.5f, 1.5f, 1.5f}), MakeGlowing(kRed), kAbove);
    Object& below = AddShape(MakeBox({1.5f, 1.5f, 1.5f}), MakeGlowing(kGreen), kBelow);
    Ref<GFXRenderMap> map = Make<GFXRenderMap>();
};
CORVANE_TEST_ON_BOTH_DRIVERS(ReflectionsTest);

TEST_P(ReflectionsTest, AMirrorLooksLikeAMirroredSceneAtEveryRotationAndOnBothPaths)
{
    Object& twin = AddShape(MakeBox({1.5f, 1.5f, 1.5f}), MakeGlowing(kRed), kMirrored);
    ObjectReflectorAttributes& mirror = AddFloor(map, true);
    mirror.SetReflectionMap(map);

    const auto show = [&](bool withMirror) {
        twin.SetFlag(ObjectFlag::Visible, !withMirror);
        below.SetFlag(ObjectFlag::Visible, withMirror);
        mirror.GetOwner().SetFlag(ObjectFlag::Visible, withMirror);
        return Render();
    };

    for (bool framebuffers : {true, false}) {
        DeviceDisguise disguise(device);
        disguise.capabilities.framebufferObjects = framebuffers;
        for (int16_t rotation : {0, 90, 180, -90}) {
            device.GetOptions().screenRotation = rotation;
            const Picture mirrored = show(true);
            // The map's coarser pixels blur the edges.
            EXPECT_LT(mirrored.CountDifferences(show(false), 200), 20) << rotation << ", " << framebuffers;
        }
    }
}

TEST_P(ReflectionsTest, OnlyReflectableObjectsShowAndASkippedMapKeepsItsPicture)
{
    ObjectReflectorAttributes& mirror = AddFloor(map, true);
    mirror.SetReflectionMap(map);
    mirror.GetReflection().clearColor = GFXColor(0x0000FFFF);
    above.SetFlag(ObjectFlag::NotReflectable);
    const Picture first = Render();
    EXPECT_THAT(At(first, kMirrored), IsColor(0, 0, 255));

    mirror.GetReflection().clearColor = GFXColor::White();
    camera.GetTransform().SetTranslation({0, -4, 10}, Space::Global);
    Aim(camera, {});
    const Picture fromBehind = Render();
    EXPECT_THAT(At(fromBehind, {0, 0, 4}), IsColor(0, 0, 255));
}

TEST_P(ReflectionsTest, ARefractionShowsWhatLiesBehindThePlaneInItsOwnFog)
{
    ObjectReflectorAttributes& water = AddFloor(map, false);
    water.SetRefractionMap(map);
    GetInstance(below).GetMaterial(0)->SetFogEnabled(true);
    Picture picture = Render();
    EXPECT_THAT(At(picture, kBelow), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, kMirrored), IsColor(0, 0, 0));

    water.GetRefraction().fogDensity = 10;
    water.GetRefraction().fogColor = GFXColor(0x0000FFFF);
    picture = Render();
    EXPECT_THAT(At(picture, kBelow), IsColor(0, 0, 255));
}

TEST_P(ReflectionsTest, TheOceanShowsItsReflectionAndWhatLiesBelow)
{
    SceneOcean::Settings& settings = scene->GetOcean().GetSettings();
    settings.wavesAmplitude = 0.01f;
    settings.reflectionNoiseScale = settings.refractionNoiseScale = 0;
    settings.fresnelBias = 0.5f;
    settings.fresnelPower = 100;
    scene->SetOceanSurfaceColor(GFXColor(0xFFFFFF00));
    ASSERT_TRUE(scene->CreateOcean(32, 1, 4));
    scene->PreRender();
    scene->UpdateOcean(0.1f);

    const Picture picture = Render();
    EXPECT_THAT(At(picture, kAbove), IsColor(255, 0, 0));
    // Half of each map. They are cleared to the surface's white and to the underwater fog, 64, 80, 96. Without programs
    // the reflection is laid over the vertices' colour, which is the fog, by half.
    EXPECT_THAT(At(picture, kMirrored), IsColor((255 + 64) / 2, 80 / 2, 96 / 2, 4));
    if (GetParam() == DriverType::GLES2)
        EXPECT_THAT(At(picture, kBelow), IsColor(255 / 2, 255, 255 / 2, 4));
    else
        EXPECT_THAT(At(picture, kBelow), IsColor((255 + 64) / 2, (255 + 80) / 2, (255 + 96) / 2, 4));
}

TEST_P(ReflectionsTest, TheMapHoldsTheMirroredViewUpsideDown)
{
    AddFloor(map, true).SetReflectionMap(map);
    Render();

    device.RestoreMainRenderTarget();
    ASSERT_TRUE(device.BeginRenderToTexture(map->GetFramebuffer()));
    const Picture picture = Picture::Read(256, 256);
    device.EndRenderToTexture();

    const auto inMap = [&](const Vector3& point) {
        const Vector3 seen = camera.GetAttributes<ObjectCameraAttributes>()->ProjectPoint(point);
        return picture.At(int(128 + 128 * seen.x), int(128 - 128 * seen.y));
    };
    EXPECT_THAT(inMap(kMirrored), IsColor(255, 0, 0));
    EXPECT_THAT(inMap(kAbove), IsColor(0, 0, 0));
    EXPECT_THAT(inMap({kBelow.x, -kBelow.y, 0}), IsColor(0, 0, 0));
}

TEST_P(ReflectionsTest, TheOceanIsOpaqueAndTakesItsColourFromTheReflection)
{
    above.SetFlag(ObjectFlag::Visible, false);
    scene->GetOcean().GetSettings().wavesAmplitude = 0.01f;
    scene->GetOcean().GetSettings().fresnelBias = 1;
    scene->SetOceanSurfaceColor(GFXColor(0x0000FF00));
    ASSERT_TRUE(scene->CreateOcean(32, 1, 4));
    scene->PreRender();
    scene->UpdateOcean(0.1f);
    EXPECT_THAT(At(Render(), kBelow), IsColor(0, 0, 255));
}

} // namespace
} // namespace Corvane::Testing
