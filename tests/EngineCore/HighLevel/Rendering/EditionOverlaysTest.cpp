#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "RenderingFixture.h"

#include <functional>

namespace Corvane::Testing {
namespace {

using Manager = RendererEditionManager;

class EditionOverlaysTest : public testing::WithParamInterface<DriverType>, public RenderingFixture {
protected:
    EditionOverlaysTest() : RenderingFixture(GetParam(), false, RunMode::Editor)
    {
        edition.SetDisplayFlags(0);
        // Every glyph a white block.
        const Ref<GFXTexture> texture = Make<GFXTexture>();
        EXPECT_TRUE(texture->CreateColor(16, 16, GFXTextureUsage::Static, std::vector<uint8_t>(16 * 16 * 4, 0xFF)));
        const Ref<GFXFont> font = MakeRef<GFXFont>();
        font->SetTexture(texture);
        device.GetOverlay().SetDefaultFont(font);
    }
    ~EditionOverlaysTest() override { device.GetOverlay().SetDefaultFont(nullptr); }

    // Runs within the next passes, until it is taken away.
    void OnEachPass(std::function<void(Manager&)> queue)
    {
        m_queue = std::move(queue);
        overlays.GetPrepareDrawCallbacks().Add(
            {.callback = [](Manager& manager,
                            void* self) { static_cast<EditionOverlaysTest*>(self)->m_queue(manager); },
             .userData = this});
    }

    // Where the overlay's units fall.
    Pixel OnScreen(const Picture& picture, float x, float y) const
    {
        return picture.At(int((x + 1) / 2 * width), int((y + 1) / 2 * height));
    }

    // Lines fall on either side of the exact pixel.
    static bool IsNear(const Picture& picture, float x, float y, const std::function<bool(Pixel)>& test)
    {
        const int column = int(picture.width / 2 + 10 * x);
        const int row = int(picture.height / 2 + 10 * y);
        return Count(picture, column - 1, row - 1, column + 1, row + 1, test) > 0;
    }

    static bool IsBlack(const Pixel& pixel) { return pixel[0] + pixel[1] + pixel[2] == 0; }

    // How many pixels of the rectangle, in pixels, pass the test.
    static int Count(const Picture& picture, int x0, int y0, int x1, int y1, const std::function<bool(Pixel)>& test)
    {
        int count = 0;
        for (int y = y0; y <= y1; ++y) {
            for (int x = x0; x <= x1; ++x)
                count += test(picture.At(x, y));
        }
        return count;
    }

    SceneEditionManager& edition = *scene->GetEditionManager();
    SceneEditionManager::Tools& tools = edition.GetTools();
    Manager& overlays = *renderer.GetEditionManager();

private:
    std::function<void(Manager&)> m_queue;
};
CORVANE_TEST_ON_BOTH_DRIVERS(EditionOverlaysTest);

class EditionOverlaysInPlayerModeTest : public RenderingOnBothDrivers {};
CORVANE_TEST_ON_BOTH_DRIVERS(EditionOverlaysInPlayerModeTest);

TEST_P(EditionOverlaysInPlayerModeTest, AreNotThere)
{
    EXPECT_EQ(renderer.GetEditionManager(), nullptr);
    EXPECT_EQ(scene->GetEditionManager(), nullptr);
    AddShape(MakeBox(Vector3::One()), MakeGlowing(kRed));
    const Picture picture = Render();
    EXPECT_THAT(At(picture, 0, 0), IsColor(255, 0, 0));
    int lit = 0;
    for (const Pixel& pixel : picture.pixels)
        lit += pixel[0] + pixel[1] + pixel[2] > 0;
    EXPECT_EQ(lit, 100);
}

TEST_P(EditionOverlaysTest, DrawNothingWhenNothingIsShownOrUnderWay)
{
    const Picture picture = Render();
    EXPECT_EQ(Count(picture, 0, 0, width - 1, height - 1, IsBlack), width * height);
}

TEST_P(EditionOverlaysTest, QueuedShapesLandWhereTheyWereQueuedAndLastOnePass)
{
    OnEachPass([](Manager& manager) {
        manager.AddSphereQuery({-5, 2, 0}, 1, kRed);
        manager.AddBoxQuery({5, 2, 0}, Quaternion(), {2, 2, 2}, kGreen);
        manager.AddLineQuery({0, -4, 0}, {0, 4, 0}, kBlue);
        manager.AddLineQuery({2, 2, 0}, {2, 2, 0}, kRed); // no length: nothing
        manager.AddCircleQuery({-5, -3, 0}, {0, 0, 3}, 1.5f, kGreen);
        manager.AddCylinderQuery({3, -3, 0}, {7, -3, 0}, 0.5f, kRed);
        manager.AddBoundsCornersQuery({-2, -2, -1}, {-1, -1, 1}, kBlue);
        manager.AddSphereQuery({5, 4, 0}, 0.5f, GFXColor(0x80000044)); // faint
    });
    const Picture picture = Render();

    EXPECT_THAT(At(picture, -5, 2), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, 5, 2.5f), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, 4.5f, 1.2f), IsColor(0, 255, 0));
    EXPECT_TRUE(IsBlack(At(picture, 7.5f, 2)));
    EXPECT_TRUE(IsNear(picture, 0, 1, [](Pixel p) { return p[2] == 255; }));
    EXPECT_TRUE(IsBlack(At(picture, 2, 2)));
    // A ring, hollow in the middle, as it faces the camera.
    EXPECT_GT(Count(picture, 13, 18, 17, 22, [](Pixel p) { return p[1] > 200; }), 0);
    EXPECT_TRUE(IsBlack(At(picture, -5, -3)));
    EXPECT_THAT(At(picture, 5, -3), IsColor(255, 0, 0));
    EXPECT_TRUE(IsBlack(At(picture, 5, -3.8f)));
    // The brackets sit at the corners only.
    EXPECT_TRUE(IsBlack(At(picture, -1.5f, -1.5f)));
    const Pixel faint = At(picture, 5, 4);
    EXPECT_GT(faint[0], 40);
    EXPECT_LT(faint[0], 150);

    OnEachPass([](Manager&) {});
    const Picture next = Render();
    EXPECT_EQ(Count(next, 0, 0, width - 1, height - 1, IsBlack), width * height);
}

TEST_P(EditionOverlaysTest, ACallbackWithoutAFunctionIsSkipped)
{
    overlays.GetPrepareDrawCallbacks().Add({});
    OnEachPass([](Manager& manager) { manager.AddSphereQuery({}, 2, kRed); });
    EXPECT_THAT(At(Render(), 0, 0), IsColor(255, 0, 0));
}

TEST_P(EditionOverlaysTest, ToolsShowTheirShapes)
{
    tools.measureState = 1;
    tools.measureStart = {-6, 3, 0};
    tools.measureEnd = {6, 3, 0};
    tools.editionMode = 2;
    tools.outlines[0] = {{-6, -4, 0}, {-2, -4, 0}, {-4, -1, 0}};
    tools.outlines[1] = {{2, -4, 0}, {6, 0, 0}}; // two points are no outline
    const Picture outlines = Render();

    const auto isOlive = [](Pixel p) { return p[0] > 200 && p[1] > 200 && p[2] < 120; };
    EXPECT_TRUE(IsNear(outlines, 0, 3, isOlive));
    EXPECT_TRUE(IsNear(outlines, -4, -4, isOlive));
    EXPECT_TRUE(IsNear(outlines, -5, -2.5f, isOlive));
    EXPECT_TRUE(IsBlack(At(outlines, -4, -2.5f)));
    EXPECT_EQ(Count(outlines, 100, 0, width - 1, 48, isOlive), 0);
    // The distance, printed under the middle of the view.
    EXPECT_GT(Count(outlines, 60, 9, 100, 15, isOlive), 0);

    tools.measureState = 0;
    tools.editionMode = 1;
    tools.brushPosition = {0, 0, 0};
    tools.brushNormal = {0, 0, 1};
    tools.brushSize = 3;
    const Picture brush = Render();
    const Pixel inside = At(brush, 0, 0);
    EXPECT_GT(inside[0], 30);
    EXPECT_LT(inside[0], 150);
    EXPECT_GT(Count(brush, 108, 45, 112, 55, isOlive), 0);
}

TEST_P(EditionOverlaysTest, ScreenElementsSitInTheirCorners)
{
    tools.rectangleSelectionState = 1;
    tools.rectangleSelectionStart = {0.5f, 0.5f};
    tools.rectangleSelectionEnd = {-0.5f, 0.1f};
    tools.statusText = "Moving";
    edition.SetDisplayFlags(Manager::kShowAxes);
    const Picture picture = Render();

    // OpenGL ES 1.1 draws the overlay's colours at half their brightness.
    const auto isFrame = [](Pixel p) { return p[0] > 100 && p[0] == p[1] && p[1] == p[2]; };
    // The rubber band: a faint fill in a light frame.
    EXPECT_GT(Count(picture, 40, 73, 120, 76, isFrame), 40);
    const Pixel fill = OnScreen(picture, 0, 0.3f);
    EXPECT_GT(fill[0], 0);
    EXPECT_LT(fill[0], 60);
    // The status box, with white text in it.
    EXPECT_GT(Count(picture, 20, 19, 140, 21, isFrame), 40);
    EXPECT_GT(Count(picture, 50, 11, 110, 19, [](Pixel p) { return p[0] > 100 && p[1] > 100 && p[2] > 100; }), 0);
    // The camera looks down -Z, so X goes right and Y up from the lower left corner; Z comes at us.
    EXPECT_GT(Count(picture, 9, 4, 14, 6, [](Pixel p) { return p[0] > 100 && p[1] < 50; }), 0);
    EXPECT_GT(Count(picture, 7, 6, 9, 10, [](Pixel p) { return p[1] > 100 && p[0] < 50; }), 0);

    tools.rectangleSelectionState = 0;
    tools.statusText = "";
    edition.SetDisplayFlags(0);
    const Picture cleared = Render();
    EXPECT_EQ(Count(cleared, 0, 0, width - 1, height - 1, IsBlack), width * height);
}

} // namespace
} // namespace Corvane::Testing
