#include "DeviceDisguise.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "RenderingFixture.h"

namespace Corvane::Testing {
namespace {

// A wall at z = 0 with a plate of 2 x 2 two units in front of it. The sun throws the plate's shadow 3 units to the
// right.
class ShadowsTest : public RenderingFixture {
protected:
    explicit ShadowsTest(DriverType driver = DriverType::GLES2) : RenderingFixture(driver)
    {
        wallMaterial->SetReceivesDynamicShadows(true);
        AddShape(MakeQuad(400, 400), wallMaterial);
        plateMaterial->SetCastsDynamicShadows(true);
        plate = &AddShape(MakeBox({2, 2, 0.01f}), plateMaterial, {0, 0, 2});
        MakeCast(sun);
    }

    static void MakeCast(Object& light)
    {
        light.GetAttributes<ObjectLightAttributes>()->SetFlag(ObjectLightAttributes::Flag::CastsDynamicShadows);
    }

    // Pixels of the wall that are dark and should not be, or the reverse. Those on the shadow's edge do not count.
    int CountMisplaced(const Picture& picture, const Vector2& center) const
    {
        int wrong = 0;
        for (int i = 0; i < width * height; ++i) {
            const Vector2 point((i % width + 0.5f - width / 2) / 10, (i / width + 0.5f - height / 2) / 10);
            const float reach = std::max(std::fabs(point.x - center.x), std::fabs(point.y - center.y));
            const Pixel& pixel = picture.pixels[i];
            if (pixel[1] != 0 && std::fabs(reach - 1) > 0.1f)
                wrong += std::abs(pixel[1] - (reach < 1 ? 127 : 255)) > 2;
        }
        return wrong;
    }

    RendererShadowManager& shadows = renderer.GetShadowManager();
    Ref<GFXMaterial> wallMaterial = MakeGlowing(kWhite);
    Ref<GFXMaterial> plateMaterial = MakeGlowing(kRed);
    Object* plate = nullptr;
    Object& sun = AddSun({3, 0, -2});
};

TEST_F(ShadowsTest, ACasterDarkensItsFootprintAndNothingElse)
{
    const Picture first = Render();
    EXPECT_EQ(CountMisplaced(first, {3, 0}), 0);
    EXPECT_EQ(Render().CountDifferences(first), 0);

    shadows.SetEnabled(false);
    EXPECT_THAT(At(Render(), 3, 0), IsColor(255, 255, 255));
}

TEST_F(ShadowsTest, ACasterOutsideTheViewStillCasts)
{
    plate->GetTransform().SetTranslation({-30, 2, 20}, Space::Global);
    EXPECT_THAT(At(Render(), 0, 2), IsColor(127, 127, 127));

    environment.quality.shadowCasterMinScreenSize = 0.2f;
    EXPECT_THAT(At(Render(), 0, 2), IsColor(255, 255, 255));
}

TEST_F(ShadowsTest, GroundBeyondTheMapsDepthRangeStaysLit)
{
    Aim(sun, {10, 0, -1});
    camera.GetTransform().SetTranslation({0, 0, 200}, Space::Global);
    environment.quality.shadowCasterMinScreenSize = 0;

    const Picture picture = Render();
    EXPECT_THAT(At(picture, {20, 0, 0}), IsColor(127, 127, 127));
    EXPECT_THAT(At(picture, {150, 0, 0}), IsColor(255, 255, 255));
    EXPECT_THAT(At(picture, {-150, 0, 0}), IsColor(255, 255, 255));
}

TEST_F(ShadowsTest, ATexturesHolesLetTheLightThroughUnlessItsAlphaMeansSomethingElse)
{
    const Ref<GFXTexture> clear = Make<GFXTexture>();
    clear->CreateColor(2, 2, GFXTextureUsage::Static, std::vector<uint8_t>(16, 0));
    plateMaterial->SetBaseMap(clear);
    plateMaterial->SetAlphaMode(AlphaMode::Test);
    EXPECT_THAT(At(Render(), 3, 0), IsColor(255, 255, 255));

    plateMaterial->SetAlphaMode(AlphaMode::MaskEffectMap);
    EXPECT_THAT(At(Render(), 3, 0), IsColor(127, 127, 127));
}

TEST_F(ShadowsTest, SkinnedMeshesCastAndReceiveWhereTheirJointsPutThem)
{
    const Ref<GFXMaterial> skin = MakeGlowing(kGreen);
    skin->SetCastsDynamicShadows(true);
    skin->SetReceivesDynamicShadows(true);
    AddSkinnedQuad(4, skin, {3.5f, 0, 1});

    const Picture picture = Render();
    EXPECT_THAT(At(picture, {2, 0, 1}), IsColor(0, 127, 0));
    EXPECT_THAT(At(picture, {4, 0, 1}), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, 6.5f, 0), IsColor(127, 127, 127));
}

TEST_F(ShadowsTest, TwoSunsDarkenTheSameReceiverAndAPointLightCastsNothing)
{
    MakeCast(AddSun({-3, 0, -2}));
    Object& lamp = AddLight(ObjectLightAttributes::Type::Point, GFXColor::White(), {0, -3, 4});
    lamp.GetTransform().SetScale({20, 20, 20});
    MakeCast(lamp);

    const Picture picture = Render();
    EXPECT_THAT(At(picture, 3, 0), IsColor(127, 127, 127));
    EXPECT_THAT(At(picture, -3, 0), IsColor(127, 127, 127));
    EXPECT_THAT(At(picture, 0, 3), IsColor(255, 255, 255));
}

// Blended shapes are drawn after the shadows, and a projector places its picture with the camera's inverse view.
TEST_F(ShadowsTest, AProjectorOnABlendedShapeIsWhereItWouldBeWithoutShadows)
{
    GetInstance(AddShape(MakeQuad(2, 2), MakeGlowing(kRed), {-3, 0, 1})).SetOpacity(128);
    std::vector<uint8_t> halves;
    for (int i = 0; i < 16; ++i)
        halves.insert(halves.end(), {0, uint8_t(i % 4 < 2 ? 0 : 255), uint8_t(i % 4 < 2 ? 255 : 0)});
    const Ref<GFXTexture> map = Make<GFXTexture>();
    map->CreateColorRGB(4, 4, GFXTextureUsage::Static, halves);
    Object& projector = AddObject(ObjectType::Projector, {-3, 0, 3});
    auto& attributes = *projector.GetAttributes<ObjectProjectorAttributes>();
    attributes.SetMapTexture(map);
    attributes.SetFieldOfView(std::atan(0.5f));
    attributes.SetMaxClipDistance(5);

    const Picture shadowed = Render();
    shadows.SetEnabled(false);
    const Picture plain = Render();

    const auto isLike = [](const Pixel& pixel) { return IsColor(pixel[0], pixel[1], pixel[2]); };
    EXPECT_THAT(At(shadowed, 3, 0), testing::Not(isLike(At(plain, 3, 0))));
    EXPECT_THAT(At(plain, -3.6f, 0), testing::Not(isLike(At(plain, -2.4f, 0))));
    for (float x : {-3.6f, -2.4f})
        EXPECT_THAT(At(shadowed, x, 0), isLike(At(plain, x, 0))) << x;
}

TEST_F(ShadowsTest, CascadesSplitTheViewAndDrawTheSameFootprint)
{
    DeviceDisguise disguise(device);
    disguise.driverType = DriverType{1};
    shadows.SetScreenSpaceBlurEnabled(false);
    shadows.SetBufferSize(4096);
    GetLens(camera).minViewDistance = 1;
    environment.quality.dynamicShadowsMaxDistance = 100;
    environment.quality.dynamicShadowsFadeDistance = 90;

    AddShape(MakeBox({1, 1, 6}), wallMaterial, {-4, 0, 0}); // gives the receivers a depth to split
    EXPECT_THAT(At(Render(), 3, 0), IsColor(127, 127, 127));
    EXPECT_TRUE(log.Contains("Created Depth Shadow Texture : 1024x1024"));

    shadows.SetConstantSamplingEnabled(true);
    EXPECT_EQ(CountMisplaced(Render(), {3, 0}), 0);
    std::vector<float> splits;
    for (const ShadowSource::Slice& slice : shadows.GetSources().front().GetSlices())
        splits.push_back(slice.splitDistance);
    EXPECT_THAT(splits, testing::Pointwise(testing::FloatNear(1e-3f), {16.0f, 38.5f, 66.0f, 101.0f}));
}

TEST_F(ShadowsTest, OnADesktopBackEndAPointLightLooksEveryWayAndTheSoftMaskFollowsTheTarget)
{
    DeviceDisguise disguise(device);
    disguise.driverType = DriverType{7};
    disguise.capabilities.fullNonPowerOfTwo = true;
    sun.GetAttributes<ObjectLightAttributes>()->SetType(ObjectLightAttributes::Type::Point);
    sun.GetTransform().SetTranslation({0, 0, 4}, Space::Global);
    sun.GetTransform().SetScale({20, 20, 20});

    Render();
    Vector3 sum;
    for (const ShadowSource& face : shadows.GetSources()) {
        EXPECT_TRUE(face.slices[0].frustum.IsInside(face.position + face.direction, 0));
        sum += face.direction;
    }
    EXPECT_EQ(shadows.GetSources().size(), 6u);
    EXPECT_LT(sum.Length(), 1e-4f);
    EXPECT_TRUE(log.Contains("Created Soft Shadow Textures : 80x50"));

    device.GetMainRenderTarget()->SetSize(127, 95);
    Render();
    EXPECT_TRUE(log.Contains("Adjusted Soft Shadow Textures : 63x47"));
}

class FixedFunctionShadowsTest : public ShadowsTest {
protected:
    FixedFunctionShadowsTest() : ShadowsTest(DriverType::GLES) {}
};

TEST_F(FixedFunctionShadowsTest, WithoutDepthTexturesThereAreNone)
{
    EXPECT_THAT(At(Render(), 3, 0), IsColor(255, 255, 255));
}

} // namespace
} // namespace Corvane::Testing
