#include "RenderingFixture.h"

namespace Corvane::Testing {
namespace {

class ShapesTest : public RenderingOnBothDrivers {};
CORVANE_TEST_ON_BOTH_DRIVERS(ShapesTest);

TEST_P(ShapesTest, TheFacesOfACubeAreLitByTheirAngleToTheSun)
{
    AddShape(MakeBox({3, 3, 3}), MakeLit(GFXColor(0x804000FF)));
    AddSun({-2, -3, -6});
    camera.GetTransform().SetTranslation({5, 4, 7}, Space::Global);
    Aim(camera, {});

    const Picture picture = Render();
    EXPECT_THAT(At(picture, {1.5f, 0, 0}), IsColor(256 * 2 / 7.0, 128 * 2 / 7.0, 0));
    EXPECT_THAT(At(picture, {0, 1.5f, 0}), IsColor(256 * 3 / 7.0, 128 * 3 / 7.0, 0));
    EXPECT_THAT(At(picture, {0, 0, 1.5f}), IsColor(256 * 6 / 7.0, 128 * 6 / 7.0, 0));
    EXPECT_THAT(picture.At(2, 2), IsColor(0, 0, 0));
}

} // namespace
} // namespace Corvane::Testing
