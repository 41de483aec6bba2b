#include "PassTest.h"

namespace Corvane::Testing {
namespace {

class Overlay : public PassTest {
protected:
    void SetUp() override { ASSERT_TRUE(overlay.BeginOverlay()); }
    void TearDown() override { overlay.EndOverlay(); }

    GFXOverlay& overlay = device.GetOverlay();
    Ref<GFXTexture> quadrants = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
};

TEST_P(Overlay, ARectangleReproducesItsTextureAtEveryScreenRotation)
{
    struct Case {
        int16_t rotation;
        bool noRotation;
        GFXColor lowerLeft, lowerRight;
    };
    const Case cases[] = {
        {0, false, kRed, kGreen},  {90, false, kGreen, kWhite}, {180, false, kWhite, kBlue},
        {-90, false, kBlue, kRed}, {90, true, kRed, kGreen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        device.GetOptions().screenRotation = c.rotation;
        ASSERT_TRUE(overlay.BeginOverlay(c.noRotation));
        EXPECT_TRUE(overlay.DrawOverlayRectangle({.texture = quadrants, .linearFiltering = false}));
        EXPECT_THAT(At(-0.5f, -0.5f), IsColor(c.lowerLeft));
        EXPECT_THAT(At(0.5f, -0.5f), IsColor(c.lowerRight));
    }
}

TEST_P(Overlay, InsetsCutTheTextureWithTheRectangleAndCoordinatesRepeat)
{
    overlay.DrawOverlayRectangle({.texture = quadrants,
                                  .insets = {.left = 0.25f, .top = 0.25f},
                                  .uvOffset = {0.5f, 0},
                                  .uvScale = {2, 1},
                                  .clampU = false,
                                  .linearFiltering = false});
    EXPECT_THAT(At(-0.75f, -0.5f), IsColor(kBlack));
    EXPECT_THAT(At(0.25f, 0.75f), IsColor(kBlack));
    EXPECT_THAT(At(-0.25f, -0.5f), IsColor(kRed));
    EXPECT_THAT(At(0.25f, -0.5f), IsColor(kGreen));
    EXPECT_THAT(At(0.75f, 0.25f), IsColor(kBlue));
}

TEST_P(Overlay, BlendModes)
{
    const std::pair<OverlayBlend, uint32_t> cases[] = {{OverlayBlend::Alpha, 0x806040FF},
                                                       {OverlayBlend::Add, 0xC0A080FF}};
    for (const auto& [blend, result] : cases) {
        device.Clear(true, false, false, GFXColor(0x808080FF));
        overlay.DrawOverlayRectangle({.color = GFXColor(0x40200080), .blend = blend});
        EXPECT_THAT(At(0, 0), IsColor(GFXColor(result)));
    }
    device.Clear(true, false, false, GFXColor(0x808080FF));
    overlay.DrawOverlayRectangle({.color = GFXColor(0x402000FF), .blend = OverlayBlend::Multiply});
    EXPECT_THAT(At(0, 0), IsColor(GFXColor(0x402000FF)));

    EXPECT_TRUE(overlay.DrawFade(kGreen, 0.5f));
    EXPECT_THAT(At(0, 0), IsColor(GFXColor(0x208F00FF)));
}

TEST_P(Overlay, AMultiplyingShapeFadesToWhiteWhereItIsTransparent)
{
    const Ref<GFXTexture> holed = MakeTexture(2, 1, {GFXColor(0x00000000), GFXColor(0x402000FF)});
    const auto multiply = [&](GFXColor color, float x) {
        device.Clear(true, false, false, GFXColor(0x808080FF));
        overlay.DrawOverlayRectangle(
            {.color = color, .blend = OverlayBlend::Multiply, .texture = holed, .linearFiltering = false});
        return At(x, 0);
    };
    EXPECT_THAT(multiply(kOverlayWhite, -0.5f), IsColor(128, 128, 128));
    EXPECT_THAT(multiply(kOverlayWhite, 0.5f), IsColor(32, 16, 0));
    // Half of the way from white to the texel's colour.
    EXPECT_THAT(multiply(GFXColor(0x7F7F7F80), 0.5f), IsColor(80, 72, 64));
}

TEST_P(Overlay, ALineMayBeTheFirstThingDrawn)
{
    const float y = 1.0f / kSize; // through the middle of a row
    EXPECT_TRUE(overlay.DrawOverlayLine({-0.5f, y}, {0.5f, y}, GFXColor(0x7F0000FF)));
    EXPECT_GT(At(0, y)[0], 200);
    EXPECT_THAT(At(0.75f, y), IsColor(kBlack));
}

TEST_P(Overlay, RoundShapesLeaveTheirCornersAndOutlinesTheirMiddle)
{
    overlay.DrawOverlayRoundRectangle({.color = GFXColor(0x00007FFF)}, 0.5f);
    overlay.DrawOverlayEllipse({.texture = quadrants, .linearFiltering = false});
    for (float x : {-1.0f, 1.0f}) {
        for (float y : {-1.0f, 1.0f}) {
            EXPECT_THAT(At(0.92f * x, 0.92f * y), IsColor(kBlack));
            EXPECT_THAT(At(0.8f * x, 0.8f * y), IsColor(kBlue));
        }
    }
    EXPECT_THAT(At(0.65f, -0.65f), IsColor(kGreen));

    const float edge = 0.5f + 1.0f / kSize;
    const OverlayShape outline{.min = {-edge, -edge}, .max = {edge, edge}, .filled = false};
    for (int kind = 0; kind < 3; ++kind) {
        device.Clear(true, false, false);
        kind == 0   ? overlay.DrawOverlayRectangle(outline)
        : kind == 1 ? overlay.DrawOverlayRoundRectangle(outline, 0.1f)
                    : overlay.DrawOverlayEllipse(outline);
        EXPECT_THAT(At(0.1f, 0.1f), IsColor(kBlack)) << kind;
        EXPECT_GT(At(-edge, 0)[1], 150) << kind;
    }
}

TEST_P(Overlay, ATurnedRectangleStaysRigidOnAWideScreen)
{
    // Said to be twice as wide as high, the screen makes this box a square.
    ASSERT_TRUE(overlay.BeginOverlay(false, 0.5f));
    overlay.DrawOverlayRectangle({.min = {0, -0.5f},
                                  .max = {0.5f, 0.5f},
                                  .angle = Math::kHalfPi,
                                  .texture = quadrants,
                                  .linearFiltering = false});
    EXPECT_THAT(At(0.05f, -0.45f), IsColor(kGreen));
    EXPECT_THAT(At(0.45f, 0.45f), IsColor(kBlue));
    EXPECT_THAT(At(0.6f, 0), IsColor(kBlack));
}

TEST_P(Overlay, ShapesSurviveTheRingStartingOver)
{
    for (int i = 0; i < 130; ++i)
        overlay.DrawOverlayEllipse({.min = {-1, -1}, .max = {0, 0}});
    overlay.DrawOverlayEllipse({.min = {0, 0}, .max = {1, 1}});
    EXPECT_THAT(At(0.5f, 0.5f), IsColor(kWhite));
    EXPECT_THAT(At(-0.5f, 0.5f), IsColor(kBlack));
}

CORVANE_TEST_ON_BOTH_DRIVERS(Overlay);

using ProgramOverlay = Overlay;

TEST_P(ProgramOverlay, DrawsTexturesOfAnySize)
{
    const Ref<GFXTexture> stripes = MakeTexture(3, 1, {kRed, kGreen, kBlue});
    overlay.DrawOverlayRectangle({.texture = stripes, .linearFiltering = false});
    EXPECT_THAT(At(0, 0), IsColor(kGreen));
    EXPECT_THAT(At(0.8f, 0), IsColor(kBlue));
}

CORVANE_TEST_WITH_PROGRAMS(ProgramOverlay);

} // namespace
} // namespace Corvane::Testing
