#include "PassTest.h"

#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "support/TestFonts.h"
#include "support/TestImages.h"

namespace Corvane::Testing {
namespace {

// Lines are a quarter of the screen high, so the screen is a grid of 4 x 4 cells.
class OverlayTexts : public PassTest {
protected:
    void SetUp() override { ASSERT_TRUE(overlay.BeginOverlay()); }
    void TearDown() override { overlay.EndOverlay(); }

    // Every glyph is a full cell of one colour: 'R' is red, 'G' green, and the others are empty.
    Ref<GFXFont> MakeBlockFont()
    {
        std::vector<GFXColor> cells(256);
        for (const auto& [code, color] : {std::pair{'R', kRed}, {'G', kGreen}})
            cells[(15 - code / 16) * 16 + code % 16] = color;
        Ref<GFXFont> blocks = MakeRef<GFXFont>();
        blocks->SetTexture(MakeTexture(16, 16, cells));
        return blocks;
    }

    // The grid from the top, with '.' for an empty cell.
    std::string Draw(OverlayText text)
    {
        text.font = font;
        text.height = 0.25f;
        device.Clear(true, false, false);
        EXPECT_TRUE(overlay.DrawOverlayText(text));

        std::string grid;
        for (float y : {0.75f, 0.25f, -0.25f, -0.75f}) {
            for (float x : {-0.75f, -0.25f, 0.25f, 0.75f})
                grid += At(x, y)[0] > 90 ? 'R' : At(x, y)[1] > 90 ? 'G' : '.';
            grid += y > -0.5f ? "/" : "";
        }
        return grid;
    }

    GFXOverlay& overlay = device.GetOverlay();
    Ref<GFXFont> font = MakeBlockFont();
};

TEST_P(OverlayTexts, LinesAreAlignedWrappedAndClipped)
{
    using enum TextAlignment;
    const std::pair<OverlayText, const char*> cases[] = {
        {{.text = "RG\r\nG\rR"}, "RG../GR../..../...."},
        {{.text = "RG\nG", .alignment = Right}, "..RG/...G/..../...."},
        {{.text = "RG\nGR", .alignment = Center, .verticalAlignment = TextVerticalAlignment::Center},
         "..../.RG./.GR./...."},
        {{.text = "RG GG\nGR", .alignment = Justify}, "RRGG/GG../GR../...."},
        {{.text = "RGG", .rightToLeft = true}, "GGR./..../..../...."},
        {{.text = "R\nG", .lineSpacing = 0.5f}, "R.../..../G.../...."},
        {{.text = "R\nG\nR\nG", .topClip = 0.25f, .bottomClip = 0.25f}, "..../G.../R.../...."},
        {{.angle = Math::kPi, .text = "RG"}, "..../..../..../..GR"},
    };
    for (const auto& [text, grid] : cases)
        EXPECT_EQ(Draw(text), grid) << text.text;
}

TEST_P(OverlayTexts, ANumericFontHasFourColumnsAndItsCodeZeroIsADigit)
{
    std::vector<GFXColor> cells(16);
    cells[3 * 4 + 0] = kRed;   // '0', at the top left
    cells[2 * 4 + 1] = kGreen; // '5'
    font = MakeRef<GFXFont>({}, GFXFontType::Numeric);
    font->SetTexture(MakeTexture(4, 4, cells));
    EXPECT_EQ(Draw({.text = "505\n01"}), "GRG./R.../..../....");
}

TEST_P(OverlayTexts, TheCursorStandsBeforeItsCharacter)
{
    // Shifted so that the cursor runs through the middle of a column of pixels.
    const float shift = 1.0f / kSize;
    const auto cursorAt = [&](std::string_view text, uint16_t cursor, float x, float y) {
        Draw({.min = {shift - 1, -1}, .text = text, .cursor = cursor, .cursorColor = GFXColor(0x00007FFF)});
        return At(x + shift, y)[2] > 150;
    };
    EXPECT_TRUE(cursorAt("RG\nG", 1, -0.5f, 0.75f));
    EXPECT_TRUE(cursorAt("RG\nG", 4, -0.5f, 0.25f));
    EXPECT_FALSE(cursorAt("RG\nG", OverlayText::kNoCursor, -0.5f, 0.25f));
    EXPECT_TRUE(cursorAt("", 0, -1, 0));
}

TEST_P(OverlayTexts, NeedsAFont)
{
    EXPECT_FALSE(overlay.DrawOverlayText({.text = "R"}));
    overlay.SetDefaultFont(font);
    EXPECT_TRUE(overlay.DrawOverlayText({.text = "R"}));
}

TEST_P(OverlayTexts, AGlyphTakesNothingFromTheCellsAroundIt)
{
    // Cells of 4 x 4 texels, all white but for 'R': red in its middle, clear at its border. Drawn 16 pixels high, a
    // texel covers 4 x 4 pixels, and a glyph whose edges sampled its neighbours would have white in its outer rows.
    std::vector<GFXColor> texels(64 * 64, kWhite);
    const int left = 'R' % 16 * 4;
    const int bottom = (15 - 'R' / 16) * 4;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool middle = x % 3 != 0 && y % 3 != 0;
            texels[(bottom + y) * 64 + left + x] = middle ? kRed : GFXColor(0xFF000000u);
        }
    }
    font = MakeRef<GFXFont>();
    font->SetTexture(MakeTexture(64, 64, texels));
    // On whole pixels, and off them by a fraction.
    for (const Vector2 corner : {Vector2(-1, -1), Vector2(-0.93f, -0.97f)}) {
        Draw({.min = corner, .text = "RR\nR"});
        const Picture picture = ReadPicture();
        EXPECT_GT(std::ranges::count_if(picture.pixels, [](Pixel pixel) { return pixel[0] > 200; }), 3 * 4 * 4);
        EXPECT_EQ(std::ranges::count_if(picture.pixels, [](Pixel pixel) { return pixel[1] > 0 || pixel[2] > 0; }), 0)
            << corner.x;
    }
}

// At its cells' own size a texel is a pixel, and a glyph is drawn as it stands in its cell, its outer rows and columns
// too: a red frame one texel wide stays whole and at full intensity. At any size and place no green comes in from the
// cells around it.
TEST_P(OverlayTexts, AGlyphAtItsCellsSizeKeepsTheStrokesOnItsEdges)
{
    constexpr int kCell = 8;
    constexpr int kSide = 16 * kCell;
    std::vector<GFXColor> texels(kSide * kSide, kGreen);
    const int left = 'R' % 16 * kCell;
    const int bottom = (15 - 'R' / 16) * kCell;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            const bool edge = x == 0 || y == 0 || x == kCell - 1 || y == kCell - 1;
            texels[(bottom + y) * kSide + left + x] = edge ? kRed : GFXColor(0u);
        }
    }
    font = MakeRef<GFXFont>();
    font->SetTexture(MakeTexture(kSide, kSide, texels));

    // A box of two lines, the glyph in the upper one, with its corner in pixels from the lower left of the screen.
    const auto draw = [&](const Vector2& corner, float scale) {
        const Vector2 pixel(2.0f / kSize, 2.0f / kSize);
        device.Clear(true, false, false);
        EXPECT_TRUE(overlay.DrawOverlayText({.min = corner * pixel - Vector2(1, 1),
                                             .max = (corner + Vector2(4, 2) * (kCell * scale)) * pixel - Vector2(1, 1),
                                             .text = "R",
                                             .font = font.Get(),
                                             .height = 0.5f}));
        return ReadPicture();
    };

    for (const auto& [x0, y0] : {std::pair{0, 0}, {5, 3}, {37, 20}}) {
        const Picture picture = draw(Vector2(float(x0), float(y0)), 1);
        for (int y = 0; y < kSize; ++y) {
            for (int x = 0; x < kSize; ++x) {
                const int u = x - x0;
                const int v = y - y0 - kCell;
                const bool inside = u >= 0 && u < kCell && v >= 0 && v < kCell;
                const bool edge = inside && (u == 0 || v == 0 || u == kCell - 1 || v == kCell - 1);
                EXPECT_THAT(picture.At(x, y), IsColor(edge ? 255 : 0, 0, 0))
                    << "at " << u << ", " << v << " of the glyph placed at " << x0 << ", " << y0;
            }
        }
    }

    for (const float scale : {0.75f, 1.0f, 1.5f, 3.0f}) {
        for (int step = 0; step < 16; ++step) {
            const Picture picture = draw(Vector2(float(step) / 16, float(step) / 24 + 0.3f), scale);
            EXPECT_EQ(std::ranges::count_if(picture.pixels, [](Pixel pixel) { return pixel[1] > 0; }), 0)
                << scale << " " << step;
        }
    }
}

// Text placed in fractions of the screen rarely lies on whole pixels. A frame one texel wide, in a cell of 16 texels
// among opaque green cells, drawn near its own size with its edges between pixels: each outer stroke spreads over
// the pixels that it covers, and keeps its ink summed across them; no green comes in. The clear texels inside the
// frame have its colour, so that the filter does not darken the strokes from the inside.
TEST_P(OverlayTexts, AGlyphNearItsCellsSizeKeepsItsEdgeStrokesBetweenPixels)
{
    constexpr int kCell = 16;
    constexpr int kSide = 16 * kCell;
    constexpr GFXColor kClearRed{0xFF000000u};
    std::vector<GFXColor> texels(kSide * kSide, kGreen);
    const int left = 'R' % 16 * kCell;
    const int bottom = (15 - 'R' / 16) * kCell;
    for (int y = 0; y < kCell; ++y) {
        for (int x = 0; x < kCell; ++x) {
            const bool edge = x == 0 || y == 0 || x == kCell - 1 || y == kCell - 1;
            texels[(bottom + y) * kSide + left + x] = edge ? kRed : kClearRed;
        }
    }
    font = MakeRef<GFXFont>();
    font->SetTexture(MakeTexture(kSide, kSide, texels));

    const float pixel = 2.0f / kSize;
    for (const float scale : {0.99f, 1.0f, 1.01f}) {
        for (const float fractionX : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f}) {
            for (const float fractionY : {0.0f, 0.1f, 0.25f, 0.5f, 0.75f}) {
                // The glyph fills the upper of two lines: its cell spans x0 to x0 + side, y0 + side to y0 + 2 side.
                const float x0 = 20 + fractionX;
                const float y0 = 10 + fractionY;
                const float side = kCell * scale;
                device.Clear(true, false, false);
                ASSERT_TRUE(
                    overlay.DrawOverlayText({.min = Vector2(x0, y0) * pixel - Vector2(1, 1),
                                             .max = Vector2(x0 + 2 * side, y0 + 2 * side) * pixel - Vector2(1, 1),
                                             .text = "R",
                                             .font = font.Get(),
                                             .height = 0.5f}));
                const Picture picture = ReadPicture();

                // The red of four pixels across a stroke that starts at `from`, along a line through the glyph's
                // middle.
                const auto across = [&](float from, bool vertical) {
                    const int first = int(std::floor(from)) - 1;
                    const int middle = int(vertical ? x0 + side / 2 : y0 + side * 1.5f);
                    int sum = 0;
                    for (int i = first; i < first + 4; ++i)
                        sum += vertical ? picture.At(middle, i)[0] : picture.At(i, middle)[0];
                    return sum;
                };
                const std::pair<const char*, int> strokes[] = {
                    {"left", across(x0, false)},
                    {"right", across(x0 + side - scale, false)},
                    {"bottom", across(y0 + side, true)},
                    {"top", across(y0 + 2 * side - scale, true)},
                };
                for (const auto& [name, sum] : strokes) {
                    EXPECT_GE(sum, 0.85 * 254) << name << " at " << scale << ", " << x0 << ", " << y0;
                    EXPECT_LE(sum, 1.1 * 254) << name << " at " << scale << ", " << x0 << ", " << y0;
                }
                EXPECT_EQ(std::ranges::count_if(picture.pixels, [](Pixel texel) { return texel[1] > 0; }), 0)
                    << scale << ", " << x0 << ", " << y0;
            }
        }
    }
}

// A glyph narrower than its cell ends where its width says, whatever its cell holds beyond it: here each glyph fills
// its cell with ink, among green cells. Across its middle row it has the ink of its width, also where its edges fall
// between pixels: its left edge fades into the border, and the pixel that its right edge falls in is drawn when its
// centre lies inside the glyph, which gives or takes at most half a pixel. No green comes in.
TEST_P(OverlayTexts, AGlyphNarrowerThanItsCellEndsAtItsWidth)
{
    constexpr int kCell = 16;
    constexpr int kSide = 16 * kCell;
    const std::pair<char, uint8_t> glyphs[] = {{'R', 128}, {'S', 64}, {'T', 200}};
    std::vector<GFXColor> texels(kSide * kSide, kGreen);
    std::array<uint8_t, 256> widths;
    widths.fill(255);
    for (const auto& [glyph, width] : glyphs) {
        widths[uint8_t(glyph)] = width;
        const int left = glyph % 16 * kCell;
        const int bottom = (15 - glyph / 16) * kCell;
        for (int y = 0; y < kCell; ++y)
            std::fill_n(&texels[(bottom + y) * kSide + left], kCell, kRed);
    }
    WriteBytes(home / "Resources/Textures/Atlas.tga", MagickEncode(Bitmap::Gradient(16, 16, 4), "tga"));
    ByteBuilder().Header(2).U32(1, 0).Str("Atlas").Raw(widths).Save(home / "Resources/Fonts/Narrow.fnt");
    font = Resource::GetFactory().GetResource<GFXFont>("Narrow");
    ASSERT_TRUE(font);
    font->SetTexture(MakeTexture(kSide, kSide, texels));

    const float pixel = 2.0f / kSize;
    constexpr int kFullPixel = 254;
    for (const auto& [glyph, width] : glyphs) {
        for (const float scale : {1.0f, 1.5f}) {
            for (const float fraction : {0.0f, 0.25f, 0.5f, 0.75f}) {
                // The glyph lies in the upper of two lines, its cell from x0 to x0 + side.
                const float x0 = 20 + fraction;
                const float y0 = 10;
                const float side = kCell * scale;
                const char text[] = {glyph, 0};
                device.Clear(true, false, false);
                ASSERT_TRUE(
                    overlay.DrawOverlayText({.min = Vector2(x0, y0) * pixel - Vector2(1, 1),
                                             .max = Vector2(x0 + 2 * side, y0 + 2 * side) * pixel - Vector2(1, 1),
                                             .text = text,
                                             .font = font.Get(),
                                             .height = 0.5f}));
                const Picture picture = ReadPicture();
                int ink = 0;
                for (int x = 0; x < kSize; ++x)
                    ink += picture.At(x, int(y0 + side * 1.5f))[0];
                const double wanted = width / 255.0 * side * kFullPixel;
                EXPECT_NEAR(ink, wanted, 0.55 * kFullPixel) << glyph << " at " << scale << ", " << x0;
                // Half a cell wide at its cells' size, a little over eight pixels.
                if (glyph == 'R' && scale == 1) {
                    EXPECT_NEAR(ink, wanted, 0.06 * wanted) << x0;
                }
                EXPECT_EQ(std::ranges::count_if(picture.pixels, [](Pixel texel) { return texel[1] > 0; }), 0)
                    << glyph << " at " << scale << ", " << x0;
            }
        }
    }
}

// A glyph's cell may hold more past its width, such as the next glyph's overhang: here green, beside eight columns of
// red, with a width of a little over eight. None of it is drawn, and the glyph fades over the pixel that its right
// edge falls in, as over the one that its left edge does: wherever it stands, it has the ink of its width.
TEST_P(OverlayTexts, AGlyphFadesAtItsWidthAndShowsNothingOfItsCellBeyond)
{
    constexpr int kCell = 16;
    constexpr int kSide = 16 * kCell;
    constexpr uint8_t kWidth = 128;
    std::vector<GFXColor> texels(kSide * kSide);
    const int left = 'T' % 16 * kCell;
    const int bottom = (15 - 'T' / 16) * kCell;
    for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
            texels[(bottom + y) * kSide + left + x] = x < 8 ? kRed : kGreen;
    std::array<uint8_t, 256> widths;
    widths.fill(255);
    widths['T'] = kWidth;
    WriteBytes(home / "Resources/Textures/Atlas.tga", MagickEncode(Bitmap::Gradient(16, 16, 4), "tga"));
    ByteBuilder().Header(2).U32(1, 0).Str("Atlas").Raw(widths).Save(home / "Resources/Fonts/Overhang.fnt");
    font = Resource::GetFactory().GetResource<GFXFont>("Overhang");
    ASSERT_TRUE(font);
    font->SetTexture(MakeTexture(kSide, kSide, texels));

    const float pixel = 2.0f / kSize;
    constexpr int kFullPixel = 254;
    for (const float scale : {1.0f, 1.5f, 0.75f}) {
        for (const float fraction : {0.0f, 0.25f, 0.5f, 0.75f}) {
            const float x0 = 20 + fraction;
            const float y0 = 10;
            const float side = kCell * scale;
            device.Clear(true, false, false);
            ASSERT_TRUE(overlay.DrawOverlayText({.min = Vector2(x0, y0) * pixel - Vector2(1, 1),
                                                 .max = Vector2(x0 + 2 * side, y0 + 2 * side) * pixel - Vector2(1, 1),
                                                 .text = "T",
                                                 .font = font.Get(),
                                                 .height = 0.5f}));
            const Picture picture = ReadPicture();
            int ink = 0;
            for (int x = 0; x < kSize; ++x)
                ink += picture.At(x, int(y0 + side * 1.5f))[0];
            const double wanted = kWidth / 255.0 * side * kFullPixel;
            EXPECT_NEAR(ink, wanted, 0.01 * wanted) << scale << ", " << x0;
            EXPECT_EQ(std::ranges::count_if(picture.pixels, [](Pixel texel) { return texel[1] > 0; }), 0)
                << scale << ", " << x0;
        }
    }
}

// The device draws a font from a copy of its texture: a texture whose pixels change where it stands, under the same
// device object and size, is copied again.
TEST_P(OverlayTexts, AFontDrawsWhatItsTextureHoldsNow)
{
    EXPECT_EQ(Draw({.text = "R"}), "R.../..../..../....");
    const std::array<uint8_t, 4> green{0, 255, 0, 255};
    ASSERT_TRUE(font->GetTexture()->UpdateRegion(green, 'R' % 16, 15 - 'R' / 16, 1, 1));
    EXPECT_EQ(Draw({.text = "R"}), "G.../..../..../....");
}

TEST_P(OverlayTexts, AGlyphDrawnSmallFromMipmapsTakesNothingFromTheCellsAroundIt)
{
    // Cells of 32 x 32 texels, all white but for 'R': red in its middle, clear in a border of 4 texels, so that the
    // levels down to cells of 4 x 4 keep the border. The smaller the text, the smaller the levels that it reads.
    std::vector<uint8_t> texels(512 * 512 * 4, 255);
    const int left = 'R' % 16 * 32;
    const int bottom = (15 - 'R' / 16) * 32;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const bool middle = x >= 4 && x < 28 && y >= 4 && y < 28;
            std::ranges::copy(std::array<uint8_t, 4>{255, 0, 0, uint8_t(middle ? 255 : 0)},
                              &texels[((bottom + y) * 512 + left + x) * 4]);
        }
    }
    const Ref<GFXTexture> texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
    ASSERT_TRUE(texture->Create(GFXPixelFormat::RGBA, GFXTextureUsage::Static, 512, 512, texels));
    ASSERT_GT(texture->GetMipLevelCount(), 4);
    font = MakeRef<GFXFont>();
    font->SetTexture(texture);
    for (const float height : {0.25f, 0.125f, 0.0625f}) {
        device.Clear(true, false, false);
        ASSERT_TRUE(overlay.DrawOverlayText(
            {.min = {-0.93f, -0.97f}, .text = "RR\nR", .font = font.Get(), .height = height, .mipmapped = true}));
        const Picture picture = ReadPicture();
        EXPECT_GT(std::ranges::count_if(picture.pixels, [](Pixel pixel) { return pixel[0] > 100; }), 0) << height;
        EXPECT_EQ(std::ranges::count_if(picture.pixels, [](Pixel pixel) { return pixel[1] > 0 || pixel[2] > 0; }), 0)
            << height;
    }
}

TEST_P(OverlayTexts, GlyphsOfTwoPagesAreDrawnTogetherWithoutColorFringes)
{
    MakeDynamicFontFile(256).Save(home / "Resources/Fonts/Sans.fnt");
    const auto draw = [&](uint32_t lettersInBetween) {
        const Ref<GFXFont> sans = Resource::GetFactory().GetResource<GFXFont>("Sans");
        sans->PrepareGlyphs("H", false);
        sans->PrepareGlyphs(MakeLetters(lettersInBetween), true);
        device.Clear(true, false, false);
        EXPECT_TRUE(overlay.DrawOverlayText({.text = "H\roH\noH", .font = sans, .height = 0.25f, .mipmapped = true}));
        EXPECT_EQ(sans->GetGlyphIndex('o') >> 8, lettersInBetween / 256);
        return ReadPicture();
    };
    const Picture onOnePage = draw(0);
    const Picture onTwoPages = draw(300);
    EXPECT_EQ(onTwoPages.CountDifferences(onOnePage, 8), 0);

    const auto count = [&](auto predicate) { return std::ranges::count_if(onTwoPages.pixels, predicate); };
    EXPECT_GT(count([](Pixel pixel) { return pixel[0] > 200; }), 30);
    EXPECT_GT(count([](Pixel pixel) { return pixel[0] > 30 && pixel[0] < 200; }), 30);
    EXPECT_EQ(count([](Pixel pixel) { return pixel[0] != pixel[1] || pixel[0] != pixel[2]; }), 0);
}

// A line is one cell high, 32 pixels here. The letters rest on the baseline, which lies the face's descent above
// the bottom of the line (0.236 of the size in DejaVu Sans), and 'y' and 'g' reach down to about 0.21.
TEST_P(OverlayTexts, DynamicGlyphsStandOnTheBaseline)
{
    MakeDynamicFontFile(512).Save(home / "Resources/Fonts/Sans.fnt");
    const Ref<GFXFont> sans = Resource::GetFactory().GetResource<GFXFont>("Sans");
    ASSERT_TRUE(sans);
    const auto lowestRow = [&](const char* text) {
        sans->PrepareGlyphs(text, false);
        device.Clear(true, false, false);
        EXPECT_TRUE(overlay.DrawOverlayText({.text = text, .font = sans, .height = 0.5f}));
        const Picture picture = ReadPicture();
        for (int y = 0; y < picture.height; ++y) {
            for (int x = 0; x < picture.width; ++x) {
                if (picture.At(x, y)[0] > 128)
                    return y;
            }
        }
        return -1;
    };
    const int o = lowestRow("o");
    EXPECT_NEAR(lowestRow("x"), o, 1);
    EXPECT_NEAR(o - lowestRow("y"), 7, 2);
    EXPECT_NEAR(o - lowestRow("g"), 7, 2);
}

// A dynamic font's cell is clear past its glyph, and the glyph's right side fades into it as its left side fades into
// the border: moved by a fraction of a pixel, a narrow glyph keeps the ink that it has at a whole one. Where the glyph
// ended at its width, the pixel that its last column falls in was left out at half a pixel, and 'l' lost a tenth of
// its ink; where the clear texels were black, its right edge faded through grey, and it lost 7 %.
TEST_P(OverlayTexts, ADynamicGlyphKeepsItsInkBetweenPixels)
{
    MakeDynamicFontFile(512).Save(home / "Resources/Fonts/Sans.fnt");
    const Ref<GFXFont> sans = Resource::GetFactory().GetResource<GFXFont>("Sans");
    ASSERT_TRUE(sans);
    const float pixel = 2.0f / kSize;
    for (const char* text : {"l", "H"}) {
        sans->PrepareGlyphs(text, false);
        // A line of one cell, 32 pixels, with its left edge a fraction of a pixel past 10.
        const auto ink = [&](float fraction) {
            const Vector2 corner(10 + fraction, 10);
            device.Clear(true, false, false);
            EXPECT_TRUE(overlay.DrawOverlayText({.min = corner * pixel - Vector2(1, 1),
                                                 .max = (corner + Vector2(64, 32)) * pixel - Vector2(1, 1),
                                                 .text = text,
                                                 .font = sans.Get()}));
            int sum = 0;
            for (const Pixel& drawn : ReadPicture().pixels)
                sum += drawn[0];
            return double(sum);
        };
        const double whole = ink(0);
        EXPECT_GT(whole, 0) << text;
        for (const float fraction : {0.25f, 0.5f, 0.75f})
            EXPECT_NEAR(ink(fraction), whole, 0.03 * whole) << text << " at " << fraction;
    }
}

CORVANE_TEST_ON_BOTH_DRIVERS(OverlayTexts);

} // namespace
} // namespace Corvane::Testing
