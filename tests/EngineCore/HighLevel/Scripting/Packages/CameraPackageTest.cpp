#include "SceneScriptFixture.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "support/GraphicsFixture.h"

namespace Corvane::Testing {
namespace {

// The camera stands at 0, 0, 10 and sees from 1 to 9 units away, as far up as ahead. The screen is twice as wide as
// high.
class CameraPackageTest : private GLContext, public SceneScriptFixture {
protected:
    CameraPackageTest() : GLContext(DriverType::GLES2, {64, 32})
    {
        StartGraphics({.width = 64, .height = 32});
        OnCamera("object.setTranslation(o, 0, 0, 10, G) camera.setFieldOfView(o, 45)"
                 "camera.setMinViewDistance(o, 1) camera.setMaxViewDistance(o, 9)");
    }

    std::string OnCamera(const std::string& code) { return Run("local o = get('eye') " + code); }

    Object& eye = AddTagged("eye", ObjectType::Camera);
    GFXDevice& device = *kernel.GetGFXDevice();
};

TEST_F(CameraPackageTest, ProjectionIsUprightAndReversibleAtEveryScreenRotation)
{
    // At a distance of 4: y = 2 / 4, x = 1 / 4 times the upright view's height over its width,
    // and z = (9 + 1) / (9 - 1) - 2 * 9 * 1 / ((9 - 1) * 4).
    const std::pair<int16_t, const char*> cases[] = {{0, "0.125,0.5,true 1,2,6"},
                                                     {180, "0.125,0.5,true 1,2,6"},
                                                     {90, "0.5,0.5,true 1,2,6"},
                                                     {-90, "0.5,0.5,true 1,2,6"}};
    for (const auto& [rotation, expected] : cases) {
        device.GetOptions().screenRotation = rotation;
        EXPECT_EQ(OnCamera("local x, y, z = camera.projectPoint(o, 1, 2, 6) show(x, y, math.abs(z - 0.6875) < 1e-5)"
                           "show(camera.unprojectPoint(o, x, y, z))"),
                  expected)
            << rotation;
    }
}

TEST_F(CameraPackageTest, TheAspectFollowsTheViewportAndTheRenderMap)
{
    const auto projectX = [&] { return OnCamera("show((camera.projectPoint(o, 1, 2, 6)))"); };
    device.GetRenderTarget()->SetViewport({.width = 0.25f});
    EXPECT_EQ(projectX(), "0.5");
    device.GetRenderTarget()->SetViewport({.width = 0});
    EXPECT_EQ(projectX(), "0.5") << "a collapsed viewport keeps the last projection";

    eye.GetAttributes<ObjectCameraAttributes>()->SetRenderMap(
        Resource::GetFactory().CreateTemporaryResource<GFXRenderMap>());
    EXPECT_EQ(projectX(), "0.25");
}

TEST_F(CameraPackageTest, APointOnAPlaneIsInsideButASphereThatTouchesItIsNot)
{
    EXPECT_EQ(OnCamera("show(camera.isPointInFrustum(o, 0, 0, 9), camera.isSphereInFrustum(o, 0, 0, 9, 0))"
                       "show(camera.isPointInFrustum(o, 7, 0, 6), camera.isPointInFrustum(o, 0, 5, 6))"
                       "show(camera.isSphereInFrustum(o, 0, 5, 6, 0.8), camera.isSphereInFrustum(o, 0, 5, 6, 0.6))"),
              "true,false true,false true,false");
}

TEST_F(CameraPackageTest, AFieldOfViewComesBackInTheDegreesThatItWasGivenIn)
{
    EXPECT_EQ(OnCamera("for _, angle in ipairs({1, 10, 22, 45, 90}) do camera.setFieldOfView(o, angle)"
                       "    show(camera.getFieldOfView(o) == angle) end"),
              "true true true true true");
}

TEST_F(CameraPackageTest, OnlyFactorsAndRangesAreClamped)
{
    // The value that is kept of -4 and of 3, and the one that an object without a camera gives.
    const std::pair<std::string, const char*> cases[] = {
        {"FieldOfView", "-4,3,0"},           {"MinViewDistance", "-4,3,0"},       {"AspectRatioScale", "-4,3,1"},
        {"MotionBlurFactor", "0,1,0"},       {"VelocityBlurFactor", "0,1,0"},     {"DepthBlurFactor", "0,1,0"},
        {"DepthBlurFocusRangeMin", "0,3,0"}, {"DepthBlurFocusRangeMax", "0,3,0"}, {"DistortionFactor", "0,1,0"},
        {"DistortionAmplitude", "0,1,0"},    {"DistortionFrequency", "-4,3,0"},   {"DistortionTiling", "-4,3,0"},
    };
    for (const auto& [name, expected] : cases) {
        EXPECT_EQ(OnCamera("local write, read = camera.set" + name + ", camera.get" + name +
                           " write(o, -4) local low = read(o) write(o, 3) show(low, read(o), read(new()))"),
                  expected)
            << name;
    }
}

} // namespace
} // namespace Corvane::Testing
