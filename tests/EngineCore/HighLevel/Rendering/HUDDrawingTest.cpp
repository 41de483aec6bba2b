// The HUD over the scene, read back from the screen.
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "RenderingFixture.h"
#include "authoring/GameWriter.h"
#include "support/DrivenClock.h"

namespace Corvane::Testing {
namespace {

using Kind = HUDElementKind;

constexpr GFXColor kNone{0x00000000};
constexpr GFXColor kYellow{0x808000FF};

// A glyph of one texel is blurred by filtering towards its edges.
auto ShowsGlyph(double red, double green, double blue)
{
    return IsColor(red, green, blue, 80);
}

// 160 × 100 pixels: the inverse aspect ratio is 0.625.
class HUDDrawingTest : public RenderingOnBothDrivers {
protected:
    HUDDrawingTest()
    {
        device.RestoreMainRenderTarget();
        tree->UpdateAspectRatio();
    }

    // A plain rectangle of one colour, without a border.
    HUDElement& Add(Kind kind, const Vector2& position, const Vector2& size, GFXColor color,
                    HUDElement* parent = nullptr, HUDOrigin origin = HUDOrigin::Center)
    {
        HUDElement& element = *tree->CreateComponent(kind);
        if (parent)
            parent->SetContainer(element);
        element.GetLook().position = position;
        element.GetLook().origin = origin;
        element.GetLook().backgroundColor = color;
        element.GetLook().borderColor = kNone;
        element.SetSize(size);
        return element;
    }

    Picture DrawHUD()
    {
        hud.AddTree(tree);
        return Render();
    }

    // In the screen's -1..1 frame.
    const Pixel& At(const Picture& picture, const Vector2& point) const
    {
        return picture.At(int((point.x + 1) * 0.5f * width), int((point.y + 1) * 0.5f * height));
    }

    // Every glyph fills its cell: 'R' red, 'G' green, '*' blue; the other characters are empty.
    static Ref<GFXFont> MakeBlockFont()
    {
        std::vector<uint8_t> texels(16 * 16 * 4);
        for (const auto& [code, color] : {std::pair{'R', 0xFF0000FFu}, {'G', 0x00FF00FFu}, {'*', 0x0000FFFFu}}) {
            const size_t texel = ((15 - code / 16) * 16 + code % 16) * 4;
            for (int byte = 0; byte < 4; ++byte)
                texels[texel + byte] = uint8_t(color >> (24 - 8 * byte));
        }
        const Ref<GFXTexture> texture = Make<GFXTexture>();
        EXPECT_TRUE(texture->CreateColor(16, 16, GFXTextureUsage::Static, texels));
        Ref<GFXFont> font = MakeRef<GFXFont>();
        font->SetTexture(texture);
        return font;
    }

    // Cells of 4 x 4 texels, all white but for 'R': red in its middle, clear at its border.
    static Ref<GFXFont> MakeFramedFont()
    {
        std::vector<uint8_t> texels(64 * 64 * 4, 255);
        const int left = 'R' % 16 * 4;
        const int bottom = (15 - 'R' / 16) * 4;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool middle = x % 3 != 0 && y % 3 != 0;
                uint8_t* texel = &texels[((bottom + y) * 64 + left + x) * 4];
                std::ranges::copy(std::array<uint8_t, 4>{255, 0, 0, uint8_t(middle ? 255 : 0)}, texel);
            }
        }
        const Ref<GFXTexture> texture = Make<GFXTexture>();
        EXPECT_TRUE(texture->CreateColor(64, 64, GFXTextureUsage::Static, texels));
        Ref<GFXFont> font = MakeRef<GFXFont>();
        font->SetTexture(texture);
        return font;
    }

    void SaveRenderMap(const char* name) const
    {
        std::filesystem::create_directories(home / "Resources/RenderMaps");
        const Ref<GFXRenderMap> map = Make<GFXRenderMap>();
        map->SetName(name);
        map->SetSavable(true);
        map->SetDesiredWidth(64);
        map->SetDesiredHeight(64);
        EXPECT_TRUE(map->Save());
    }

    RendererHUDManager& hud = renderer.GetHUDManager();
    Ref<HUDTree> tree = MakeRef<HUDTree>();
};
CORVANE_TEST_ON_BOTH_DRIVERS(HUDDrawingTest);

TEST_P(HUDDrawingTest, NestedComponentsAreDrawnWhereTheirCornersAndHitTestsSayInEveryRotation)
{
    // By hand: A's top left corner at (-0.8, 0.8); B square in pixels, its bottom right corner near A's; D the left
    // half of A from its middle up; E square in pixels, hanging from the middle of D's top edge.
    HUDElement& a = Add(Kind::Container, {-0.8f, 0.8f}, {1.2f, 1.2f}, kBlue, nullptr, HUDOrigin::TopLeft);
    HUDElement& b = Add(Kind::Picture, {0.9f, -0.9f}, {0.5f, 0.5f}, kRed, &a, HUDOrigin::BottomRight);
    HUDElement& d = Add(Kind::Container, {-1, 0}, {1, 1}, kGreen, &a, HUDOrigin::Left);
    HUDElement& e = Add(Kind::Picture, {0, 1}, {1, 1}, kYellow, &d, HUDOrigin::Top);
    b.SetAspectInvariant(true);
    e.SetAspectInvariant(true);

    // Held upright or upside down the screen is 160 pixels wide and 100 high; turned by a quarter, 100 by 160.
    struct Case {
        HUDElement* element;
        Vector2 min, max;
        Pixel color;
    };
    const Case upright[] = {
        {&a, {-0.8f, -0.4f}, {0.4f, 0.8f}, {0, 0, 255}},
        {&b, {0.1525f, -0.34f}, {0.34f, -0.04f}, {255, 0, 0}},
        {&d, {-0.8f, -0.1f}, {-0.2f, 0.5f}, {0, 255, 0}},
        {&e, {-0.59375f, 0.2f}, {-0.40625f, 0.5f}, {255, 255, 0}},
    };
    const Case turned[] = {
        upright[0],
        {&b, {-0.14f, -0.34f}, {0.34f, -0.04f}, {255, 0, 0}},
        upright[2],
        {&e, {-0.74f, 0.2f}, {-0.26f, 0.5f}, {255, 255, 0}},
    };

    for (const int16_t rotation : {0, 90, 180, -90}) {
        SCOPED_TRACE(testing::Message() << "rotation " << rotation);
        device.GetOptions().screenRotation = rotation;
        tree->UpdateAspectRatio();
        const bool quarter = rotation == 90 || rotation == -90;
        const Vector2 pixels = quarter ? Vector2(height, width) : Vector2(width, height);
        const Vector2 pixel = Vector2(2, 2) / pixels;
        // From the screen as it is held to the target.
        const float angle = -rotation * Math::kDegToRad;
        const auto atHeld = [&](const Picture& picture, const Vector2& held) {
            const float cosine = std::cos(angle);
            const float sine = std::sin(angle);
            return At(picture, {cosine * held.x - sine * held.y, sine * held.x + cosine * held.y});
        };

        const Picture picture = DrawHUD();
        for (const auto& [element, min, max, color] : quarter ? turned : upright) {
            SCOPED_TRACE(testing::Message() << "colour " << +color[0] << ", " << +color[1] << ", " << +color[2]);
            const HUDScreenBox box = element->ComputeScreenBox(tree->GetInverseAspectRatio());
            EXPECT_NEAR(box.GetMin().x, min.x, 1e-5f);
            EXPECT_NEAR(box.GetMin().y, min.y, 1e-5f);
            EXPECT_NEAR(box.GetMax().x, max.x, 1e-5f);
            EXPECT_NEAR(box.GetMax().y, max.y, 1e-5f);

            // Just inside each corner, and just outside it on the diagonal.
            for (const Vector2 corner : {min, max, Vector2(min.x, max.y), Vector2(max.x, min.y)}) {
                const Vector2 inward((corner.x == min.x ? 1.5f : -1.5f) * pixel.x,
                                     (corner.y == min.y ? 1.5f : -1.5f) * pixel.y);
                EXPECT_EQ(tree->GetComponentAtPoint(corner + inward), element) << corner.x << ", " << corner.y;
                EXPECT_NE(tree->GetComponentAtPoint(corner - inward), element) << corner.x << ", " << corner.y;
                EXPECT_THAT(atHeld(picture, corner + inward), IsColor(color[0], color[1], color[2]));
                EXPECT_THAT(atHeld(picture, corner - inward), testing::Not(IsColor(color[0], color[1], color[2])));
            }
        }
        // The aspect-invariant ones are square in pixels.
        const Case& square = (quarter ? turned : upright)[1];
        EXPECT_NEAR((square.max.x - square.min.x) * pixels.x, (square.max.y - square.min.y) * pixels.y, 1e-3f);
    }
    device.GetOptions().screenRotation = 0;
}

TEST_P(HUDDrawingTest, OnlyAnOpaqueComponentOverTheWholeScreenHidesTheScene)
{
    HUDElement& cover = Add(Kind::Picture, {}, {2, 2}, GFXColor(0x102030FF));
    hud.AddTree(tree);
    hud.AddTree(tree);
    EXPECT_EQ(hud.GetTrees().size(), 1u);
    EXPECT_EQ(tree->GetRefCount(), 2u);

    const Ref<GFXTexture> clear = MakeTexture(1, 2, 3);
    std::vector<uint8_t> rgba(64, 255);
    const Ref<GFXTexture> seeThrough = Make<GFXTexture>();
    ASSERT_TRUE(seeThrough->CreateColor(4, 4, GFXTextureUsage::Static, rgba));
    EXPECT_TRUE(hud.IsScreenCoveredByOpaqueElement());
    tree->DestroyComponent(&cover);
    EXPECT_FALSE(hud.IsScreenCoveredByOpaqueElement());

    const struct {
        const char* name;
        void (*change)(HUDElement&);
        bool covers;
    } cases[] = {
        {"a hair short",
         [](HUDElement& c) {
             c.SetSize({1.9995f, 1.9995f});
         },
         true},
        {"too short",
         [](HUDElement& c) {
             c.SetSize({1.99f, 2});
         },
         false},
        {"less opaque", [](HUDElement& c) { c.SetOpacity(254); }, false},
        {"a paler colour", [](HUDElement& c) { c.GetLook().backgroundColor = GFXColor(0x102030FE); }, false},
        {"rounded", [](HUDElement& c) { c.GetLook().shapeType = 1; }, false},
        {"waving", [](HUDElement& c) { c.SetOpacityWaveModifier(WaveType::Constant, 1, 0, 0, 0); }, false},
        {"aspect-invariant", [](HUDElement& c) { c.SetAspectInvariant(true); }, false},
        {"moved by its origin", [](HUDElement& c) { c.GetLook().origin = HUDOrigin::Left; }, false},
        {"turned", [](HUDElement& c) { c.GetLook().rotation = 0.1f; }, false},
        {"added", [](HUDElement& c) { c.GetLook().blendMode = 2; }, false},
        {"hidden", [](HUDElement& c) { c.SetVisible(false); }, false},
    };
    for (const auto& [name, change, covers] : cases) {
        HUDElement& element = *tree->CreateComponent(Kind::Picture);
        element.SetSize({2, 2});
        element.GetLook().backgroundColor = GFXColor(0x102030FF);
        change(element);
        EXPECT_EQ(hud.IsScreenCoveredByOpaqueElement(), covers) << name;
        tree->DestroyComponent(&element);
    }

    HUDElement& pictured = Add(Kind::Picture, {}, {2, 2}, GFXColor(0xFFFFFFFF));
    pictured.SetBackgroundImage(clear);
    EXPECT_TRUE(hud.IsScreenCoveredByOpaqueElement());
    pictured.SetBackgroundImage(seeThrough);
    EXPECT_FALSE(hud.IsScreenCoveredByOpaqueElement());

    HUDElement& progress = Add(Kind::Progress, {}, {2, 2}, GFXColor(0xFFFFFFFF));
    tree->DestroyComponent(&pictured);
    EXPECT_FALSE(hud.IsScreenCoveredByOpaqueElement());
    progress.GetLook().progressValue = 255;
    EXPECT_TRUE(hud.IsScreenCoveredByOpaqueElement());
    hud.Clear();
    EXPECT_EQ(tree->GetRefCount(), 1u);
}

TEST_P(HUDDrawingTest, TheAspectRatioIsThatOfTheScreenAsItIsHeld)
{
    for (const auto& [rotation, aspect] : {std::pair{0, 1.6f}, {90, 0.625f}, {-90, 0.625f}, {180, 1.6f}}) {
        device.GetOptions().screenRotation = int16_t(rotation);
        Render();
        EXPECT_FLOAT_EQ(hud.GetAspectRatio(), aspect) << rotation;
        EXPECT_FLOAT_EQ(hud.GetInverseAspectRatio(), 1 / aspect) << rotation;
    }
    device.GetOptions().screenRotation = 0;
}

TEST_P(HUDDrawingTest, AColoursAlphaIsSquaredByTheOpacityAndAWaveCanHideAComponentWithItsChildren)
{
    HUDElement& faded = Add(Kind::Container, {-0.5f, 0}, {0.8f, 0.8f}, GFXColor(0x80000080));
    faded.SetOpacity(128);
    HUDElement& waved = Add(Kind::Container, {0.5f, 0}, {0.8f, 0.8f}, kRed);
    Add(Kind::Picture, {}, {0.5f, 0.5f}, kGreen, &waved);
    // A list's rows take the opacity as it is.
    HUDElement& list = Add(Kind::List, {0, 0.8f}, {0.4f, 0.4f}, kNone);
    list.SetOpacity(128);
    list.GetListStyle().evenRowsColor = kRed;
    list.GetListStyle().rowHeight = 1;
    list.ListAddItem("", nullptr);

    Picture picture = DrawHUD();
    // 255 × (128 / 255)² × 128 / 255 = 32.
    EXPECT_THAT(At(picture, {-0.5f, 0}), IsColor(32, 0, 0));
    EXPECT_THAT(At(picture, {0, 0.8f}), IsColor(128, 0, 0));
    EXPECT_THAT(At(picture, {0.5f, 0}), IsColor(0, 255, 0));

    waved.SetOpacityWaveModifier(WaveType::Constant, -1, 0, 0, 0);
    picture = DrawHUD();
    EXPECT_THAT(At(picture, {0.5f, 0}), IsColor(0, 0, 0));
    EXPECT_THAT(At(picture, {0.7f, 0}), IsColor(0, 0, 0));
}

TEST_P(HUDDrawingTest, ComponentsOffTheScreenAreNotDrawnNorTheirChildren)
{
    // The left edge of the first lies on the screen's right edge; its child is back on the screen.
    for (const auto& [x, drawn] : {std::pair{1.25f, true}, {1.26f, false}}) {
        tree->Clear();
        HUDElement& outside = Add(Kind::Container, {x, 0}, {0.5f, 0.5f}, kRed);
        Add(Kind::Picture, {-4, 0}, {1, 1}, kGreen, &outside);
        EXPECT_THAT(At(DrawHUD(), {x - 1, 0}), IsColor(0, drawn ? 255 : 0, 0)) << x;
    }
}

TEST_P(HUDDrawingTest, LabelsButtonsChecksAndEditBoxesDrawTheirTextsInTheirBoxes)
{
    tree->SetDefaultFont(MakeBlockFont());
    const Ref<GFXTexture> icon = MakeTexture(0, 0, 255);

    // Each is 0.4 high, so that its one glyph is a square of 20 pixels.
    HUDElement& label = Add(Kind::Label, {-0.6f, 0.5f}, {0.6f, 0.4f}, kNone);
    label.LabelSetText("R");
    label.GetTextStyle().height = 1;
    HUDElement& button = Add(Kind::Button, {0.4f, 0.5f}, {0.6f, 0.4f}, kNone);
    button.ButtonSetText("G");
    button.GetTextStyle() = {.height = 1, .alignH = 1};
    HUDElement& check = Add(Kind::Check, {-0.6f, -0.5f}, {0.6f, 0.4f}, kNone);
    check.CheckSetText("R");
    check.CheckSetIconChecked(icon);
    check.CheckSetState(true);
    check.GetTextStyle() = {.height = 1, .alignH = 1};
    HUDElement& edit = Add(Kind::Edit, {0.5f, -0.5f}, {0.9f, 0.4f}, kNone);
    edit.EditSetText("RRR");
    edit.EditSetSecure(true);
    edit.GetTextStyle() = {.height = 1, .letterSpacing = 0, .alignH = 1};
    // Under every tree, in white at the middle of its box.
    HUDElement& over = Add(Kind::Picture, {0.85f, 0}, {0.3f, 0.3f}, kRed);
    hud.AddTextQuery({.font = tree->GetDefaultFont(), .text = String("GG"), .min = {0.3f, -0.1f}, .max = {1, 0.1f}});

    const Picture picture = DrawHUD();
    EXPECT_THAT(At(picture, {0.5875f, 0}), ShowsGlyph(0, 255, 0));
    EXPECT_THAT(At(picture, {0.85f, 0}), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, {0.35f, 0}), IsColor(0, 0, 0));
    tree->DestroyComponent(&over);
    // The label's glyph in its middle, with nothing beside it.
    EXPECT_THAT(At(picture, {-0.6f, 0.5f}), ShowsGlyph(255, 0, 0));
    EXPECT_THAT(At(picture, {-0.8f, 0.5f}), IsColor(0, 0, 0));
    // The button's glyph at its left edge.
    EXPECT_THAT(At(picture, {0.225f, 0.5f}), ShowsGlyph(0, 255, 0));
    EXPECT_THAT(At(picture, {0.45f, 0.5f}), IsColor(0, 0, 0));
    // The check's icon is a square of 20 pixels at its left edge, and its text starts after it.
    EXPECT_THAT(At(picture, {-0.85f, -0.5f}), IsColor(0, 0, 255));
    EXPECT_THAT(At(picture, {-0.525f, -0.5f}), ShowsGlyph(255, 0, 0));
    EXPECT_THAT(At(picture, {-0.35f, -0.5f}), IsColor(0, 0, 0));
    // Three stars and no letter.
    for (const float x : {0.175f, 0.425f, 0.675f})
        EXPECT_THAT(At(picture, {x, -0.5f}), ShowsGlyph(0, 0, 255)) << x;
    EXPECT_THAT(At(picture, {0.85f, -0.5f}), IsColor(0, 0, 0));
}

TEST_P(HUDDrawingTest, ALabelsTextLeavesTheRowsAroundItsGlyphsAsItsBackground)
{
    // A line 20 pixels high, so that a texel of the font covers 5 x 5 pixels; on whole pixels and off them.
    tree->SetDefaultFont(MakeFramedFont());
    for (const Vector2 position : {Vector2(0, 0), Vector2(0.013f, -0.027f)}) {
        HUDElement& label = Add(Kind::Label, position, {1.2f, 0.8f}, GFXColor(0x0000FFFF));
        label.LabelSetText("RRR");
        label.GetTextStyle().height = 0.5f;
        const Picture picture = DrawHUD();
        tree->DestroyComponent(&label);
        EXPECT_GT(std::ranges::count_if(picture.pixels, [](const Pixel& pixel) { return pixel[0] > 200; }), 3 * 5 * 5);
        EXPECT_EQ(std::ranges::count_if(picture.pixels, [](const Pixel& pixel) { return pixel[1] > 0; }), 0)
            << position.x;
    }
}

TEST_P(HUDDrawingTest, OnlyTheFocusedEditBoxHasACaretAndItBlinks)
{
    tree->SetDefaultFont(MakeBlockFont());
    HUDElement& edit = Add(Kind::Edit, {0, 0}, {1, 0.4f}, kNone);
    edit.EditSetText("R R");
    edit.EditSetCursorPos(1);
    edit.SetOpacity(64);

    // Over four frames a quarter of a blink apart, the caret shows in some and not in others.
    DrivenClock clock;
    const auto countChanges = [&] {
        const Picture first = DrawHUD();
        int changes = 0;
        for (int frame = 1; frame < 4; ++frame) {
            clock.Advance(Math::kPi / 10);
            changes += first.CountDifferences(DrawHUD(), 8);
        }
        return changes;
    };
    EXPECT_EQ(countChanges(), 0);
    ASSERT_TRUE(tree->SetFocus(&edit));
    EXPECT_GT(countChanges(), 0);
}

TEST_P(HUDDrawingTest, ProgressBarsSlidersAndPicturesShowTheirValuesAndImages)
{
    HUDElement& progress = Add(Kind::Progress, {-0.5f, 0.5f}, {0.8f, 0.4f}, kRed);
    progress.GetLook().progressValue = 64;
    HUDElement& down = Add(Kind::Progress, {0.5f, 0.5f}, {0.8f, 0.4f}, kRed);
    down.GetLook().progressType = 3;
    down.GetLook().progressValue = 128;

    // 0.25 high on a screen of 1.6: a square thumb is 0.15625 wide.
    HUDElement& start = Add(Kind::Slider, {-0.5f, -0.25f}, {0.8f, 0.25f}, kBlue);
    HUDElement& end = Add(Kind::Slider, {-0.5f, -0.65f}, {0.8f, 0.25f}, kBlue);
    for (HUDElement* slider : {&start, &end}) {
        slider->GetLook().foregroundColor = kGreen;
        slider->SliderSetRange(-10, 10);
    }
    start.SliderSetValue(-10);
    end.SliderSetValue(10);

    HUDElement& picture = Add(Kind::Picture, {0.5f, -0.5f}, {0.5f, 0.5f}, kWhite);
    picture.SetBackgroundImage(MakeTexture(200, 100, 50));

    const Picture drawn = DrawHUD();
    EXPECT_THAT(At(drawn, {-0.81f, 0.5f}), IsColor(255, 0, 0));
    EXPECT_THAT(At(drawn, {-0.65f, 0.5f}), IsColor(0, 0, 0));
    EXPECT_THAT(At(drawn, {0.5f, 0.6f}), IsColor(255, 0, 0));
    EXPECT_THAT(At(drawn, {0.5f, 0.4f}), IsColor(0, 0, 0));

    EXPECT_THAT(At(drawn, {-0.89f, -0.25f}), IsColor(0, 255, 0));
    EXPECT_THAT(At(drawn, {-0.73f, -0.25f}), IsColor(0, 0, 255));
    EXPECT_THAT(At(drawn, {-0.11f, -0.65f}), IsColor(0, 255, 0));
    EXPECT_THAT(At(drawn, {-0.27f, -0.65f}), IsColor(0, 0, 255));

    EXPECT_THAT(At(drawn, {0.5f, -0.5f}), IsColor(200, 100, 50));
}

TEST_P(HUDDrawingTest, ShapesAndMoviesFillTheirBoxesWithTheirColours)
{
    // A movie without a clip is a quad in its foreground colour, over its background.
    HUDElement& movie = Add(Kind::Movie, {-0.5f, 0}, {0.8f, 0.8f}, kRed);
    movie.GetLook().foregroundColor = kGreen;
    HUDElement& ellipse = Add(Kind::Picture, {0.5f, 0}, {0.8f, 0.8f}, kBlue);
    ellipse.GetLook().shapeType = 2;
    HUDElement& unknown = Add(Kind::Picture, {0.5f, 0.8f}, {0.2f, 0.2f}, kBlue);
    unknown.GetLook().shapeType = 3;

    const Picture picture = DrawHUD();
    EXPECT_THAT(At(picture, {-0.5f, 0}), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, {-0.85f, 0.35f}), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, {0.5f, 0}), IsColor(0, 0, 255));
    EXPECT_THAT(At(picture, {0.85f, 0.35f}), IsColor(0, 0, 0));
    EXPECT_THAT(At(picture, {0.5f, 0.8f}), IsColor(0, 0, 0));
}

TEST_P(HUDDrawingTest, AListDrawsItsVisibleRowsCellByCellBesideItsScrollBar)
{
    tree->SetDefaultFont(MakeBlockFont());
    const Ref<GFXTexture> icon = MakeTexture(255, 255, 255);
    HUDElement& list = Add(Kind::List, {0, 0}, {1.6f, 1.6f}, kNone);
    list.GetLook().foregroundColor = kWhite;
    HUDElement::ListStyle& style = list.GetListStyle();
    style = {.oddRowsColor = kRed,
             .evenRowsColor = kBlue,
             .selectedRowColor = kGreen,
             .selectedTextColor = kWhite,
             .scrollBarWidth = 0.1f,
             .scrollBarArrowHeight = 0.1f,
             .scrollBarBackgroundColor = GFXColor(0x202020FF),
             .scrollBarForegroundColor = kYellow,
             .scrollBarArrowColor = GFXColor(0x400040FF)};
    list.GetTextStyle().height = 1;
    list.ListSetColumnWidthAt(0, 0.5f);
    list.ListAddColumn();
    list.ListSetColumnWidthAt(1, 0.5f);
    list.ListSetColumnTextAlignmentHAt(1, 2);
    for (int row = 0; row < 10; ++row)
        list.ListAddItem("", nullptr);
    list.ListSelectItemAt(3, true);
    list.ListSetItemTextAt(1, 0, "G");
    list.ListSetItemIconAt(2, 1, icon);
    list.ListSetItemTextAt(2, 1, "R");

    // Rows are 0.2 high from 0.8 down: rows 0 to 7 show, and the thumb covers 0.8 of the track.
    const Picture picture = DrawHUD();
    const auto rowAt = [](int row) { return 0.7f - 0.2f * row; };
    EXPECT_THAT(At(picture, {-0.7f, rowAt(0)}), IsColor(0, 0, 255));
    EXPECT_THAT(At(picture, {-0.7f, rowAt(1)}), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, {-0.7f, rowAt(3)}), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, {-0.7f, rowAt(4)}), IsColor(0, 0, 255));
    EXPECT_THAT(At(picture, {-0.7f, rowAt(7)}), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, {-0.7f, -0.85f}), IsColor(0, 0, 0));
    // Row 1's text at the middle of its first cell; row 2's icon at the right of its second, against the bar.
    EXPECT_THAT(At(picture, {-0.44f, rowAt(1)}), ShowsGlyph(0, 255, 0));
    EXPECT_THAT(At(picture, {0.6f, rowAt(2)}), IsColor(255, 255, 255));
    EXPECT_THAT(At(picture, {0.5f, rowAt(2)}), IsColor(0, 0, 255));

    // The arrows are 0.16 high; the track between runs 1.28, and the thumb 1.024 of it from the top.
    const float bar = 0.72f;
    EXPECT_THAT(At(picture, {bar, 0.75f}), IsColor(128, 0, 128));
    EXPECT_THAT(At(picture, {bar, -0.75f}), IsColor(128, 0, 128));
    EXPECT_THAT(At(picture, {bar, 0.6f}), IsColor(255, 255, 0));
    EXPECT_THAT(At(picture, {bar, -0.36f}), IsColor(255, 255, 0));
    EXPECT_THAT(At(picture, {bar, -0.42f}), IsColor(64, 64, 64));

    // Half of row 0 scrolled off above.
    // The rows overhang by 0.25 of the list, over a range of 0.2; half a row is 0.0625 of the list.
    list.ListSetVerticalScrollPos(0.05f);
    float cut = 0;
    ASSERT_EQ(list.ListGetFirstVisibleItem(cut), 0);
    ASSERT_NEAR(cut, 0.5f, 1e-4f);
    const Picture scrolled = DrawHUD();
    EXPECT_THAT(At(scrolled, {-0.7f, 0.75f}), IsColor(0, 0, 255));
    EXPECT_THAT(At(scrolled, {-0.7f, 0.65f}), IsColor(255, 0, 0));
}

TEST_P(HUDDrawingTest, AnOutputIsDrawnIntoItsMapWhichAComponentShows)
{
    SaveRenderMap("Panel");
    const Ref<GFXRenderMap> loaded = Resource::GetFactory().GetResource<GFXRenderMap>("Panel");

    // Drawn into the map's left half, not on the screen.
    HUDElement& panel = Add(Kind::Picture, {-0.5f, 0}, {1, 2}, kRed);
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(panel, "Panel"));
    HUDElement& hidden = Add(Kind::Picture, {0.5f, 0}, {1, 2}, kGreen);
    hidden.SetVisible(false);
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(hidden, "Panel"));
    HUDElement& screen = Add(Kind::RenderMap, {0, 0}, {1, 1}, kNone);
    screen.GetLook().foregroundColor = kWhite;
    screen.RenderMapSetRenderMap(loaded);

    const Picture picture = DrawHUD();
    EXPECT_THAT(At(picture, {-0.25f, 0}), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, {0.25f, 0}), IsColor(0, 0, 0));
    EXPECT_THAT(At(picture, {-0.75f, 0}), IsColor(0, 0, 0));

    // The second eye's half of the target does not move what is drawn into the map.
    hud.AddTree(tree);
    ASSERT_TRUE(renderer.RenderStereoscopicFrame(scene, 0, 10, StereoMode::SideBySide, true));
    const Picture stereo = Capture();
    for (const int eye : {0, 80}) {
        EXPECT_THAT(stereo.At(eye + 34, 50), IsColor(255, 0, 0)) << eye;
        EXPECT_THAT(stereo.At(eye + 46, 50), IsColor(0, 0, 0)) << eye;
    }
}

TEST_P(HUDDrawingTest, AComponentBackFromAnOutputIsDrawnByItsZOrderOnceAnyZOrderChanges)
{
    SaveRenderMap("Panel");
    HUDElement& high = Add(Kind::Picture, {}, {1, 1}, kGreen);
    high.SetZOrder(200);
    HUDElement& back = Add(Kind::Picture, {}, {1, 1}, kRed);
    HUDElement& box = Add(Kind::Container, {-0.75f, 0}, {0.5f, 0.5f}, kNone);
    HUDElement& first = Add(Kind::Picture, {}, {2, 2}, kBlue, &box);
    HUDElement& second = Add(Kind::Picture, {}, {2, 2}, kYellow, &box);
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(back, "Panel"));
    ASSERT_TRUE(tree->SetComponentOffscreenOutput(back, ""));

    // Until the next sort it is drawn on top.
    Picture picture = DrawHUD();
    EXPECT_THAT(At(picture, {0, 0}), IsColor(255, 0, 0));
    EXPECT_THAT(At(picture, {-0.75f, 0}), IsColor(255, 255, 0));
    second.SetZOrder(10);
    picture = DrawHUD();
    EXPECT_THAT(At(picture, {0, 0}), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, {-0.75f, 0}), IsColor(0, 0, 255));
    EXPECT_THAT(box.GetChildren(), testing::ElementsAre(&second, &first));
}

TEST_P(HUDDrawingTest, AStereoFrameDrawsTheHUDForEachEyeAndLetsGoOnce)
{
    Add(Kind::Picture, {0, 0}, {0.5f, 0.5f}, kRed);
    hud.AddTree(tree);
    ASSERT_TRUE(renderer.RenderStereoscopicFrame(scene, 0, 10, StereoMode::SideBySide, true));
    const Picture picture = Capture();
    EXPECT_THAT(picture.At(40, 50), IsColor(255, 0, 0));
    EXPECT_THAT(picture.At(120, 50), IsColor(255, 0, 0));
    EXPECT_THAT(picture.At(80, 50), IsColor(0, 0, 0));
    EXPECT_EQ(tree->GetRefCount(), 1u);
    EXPECT_EQ(hud.GetAspectFactor(), 1.0f);
}

// The kernel's frame collects the current player's tree, and lets go of it even where the frame ends early.
TEST_P(HUDDrawingTest, AFrameCutShortWhileThePlayerChangesDrawsTheNewTreeOnly)
{
    const Authoring::GameWriter file{.name = "Test"};
    WriteText(home / file.GetPath(), file.Build());
    const Ref<Game> game = kernel.GetGameFactory()->CreateGame(file.name);
    ASSERT_TRUE(game->Start());

    HUDTree& first = *game->GetCurrentPlayer()->GetHUDTree();
    HUDElement& old = *first.CreateComponent(Kind::Picture);
    old.SetSize({1, 1});
    old.GetLook().backgroundColor = kRed;
    const HUDHandle oldHandle = old.GetHandle();

    renderer.GetEffectManager().mode = RendererEffectManager::Mode::Suspended;
    kernel.RunOneFrame();
    renderer.GetEffectManager().mode = RendererEffectManager::Mode::None;
    EXPECT_TRUE(hud.GetTrees().empty());

    const uint32_t user = game->GetCurrentUserID();
    game->DestroyPlayer(user);
    EXPECT_EQ(HUDElement::FromHandle(oldHandle), nullptr);
    game->CreatePlayer(user);
    HUDElement& fresh = *game->GetCurrentPlayer()->GetHUDTree()->CreateComponent(Kind::Picture);
    fresh.SetSize({0.5f, 0.5f});
    fresh.GetLook().backgroundColor = kGreen;

    kernel.RunOneFrame();
    const Picture picture = Capture();
    EXPECT_THAT(picture.Center(), IsColor(0, 255, 0));
    EXPECT_THAT(At(picture, {0.4f, 0.4f}), IsColor(0, 0, 0));
    EXPECT_TRUE(hud.GetTrees().empty());
    game->Stop();
}

} // namespace
} // namespace Corvane::Testing
