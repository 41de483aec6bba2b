#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"

#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/GraphicsFixture.h"
#include "support/TestFonts.h"
#include "support/TestImages.h"

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using testing::ElementsAre;

class GFXFontTest : public GraphicsFixture {
protected:
    Ref<GFXFont> Load(const Bytes& file)
    {
        ReplaceFile(path, file);
        return kernel.GetResourceFactory()->GetResource<GFXFont>("Font");
    }

    const std::string path = home / "Resources/Fonts/Font.fnt";
};

TEST_F(GFXFontTest, TextureFontsHaveWidthsFromVersion2)
{
    WriteBytes(home / "Resources/Textures/Atlas.tga", MagickEncode(Bitmap::Gradient(16, 16, 4), "tga"));
    const ByteBuilder start = ByteBuilder().U32(0x0501, 77).Str("Atlas");

    const Ref<GFXFont> font = Load(ByteBuilder().Header(1).Raw(start));
    ASSERT_TRUE(font && font->GetTexture());
    EXPECT_EQ(font->GetGlyphIndex(0x416), 0xB6);
    EXPECT_EQ(font->GetGlyphWidth('A'), 1.0f);

    ReplaceFile(path, ByteBuilder().Header(2).Raw(start).Fill(65, 255).Fill(191, 51));
    ASSERT_TRUE(font->Reload());
    EXPECT_EQ(font->GetGlyphWidth('@'), 1.0f);
    EXPECT_EQ(font->GetGlyphWidth('A'), 0.2f);
    ASSERT_TRUE(font->Save());
    EXPECT_EQ(ReadBytes(path), ByteBuilder().Header(3).Raw(start).Fill(65, 255).Fill(191, 51).Get());

    ResourceSearch search;
    EXPECT_TRUE(font->GetReferencedResources(search));
    EXPECT_TRUE(search.found.Contains(ResourceRef{Resource::Type::Texture, "Atlas"}));
}

TEST_F(GFXFontTest, AFontLoadsWithoutItsTexture)
{
    EXPECT_TRUE(Load(ByteBuilder().Header(1).U32(2, 0).Str("")));
    EXPECT_EQ(log.Problems().back(), "Null Texture name, discarding it.");
    EXPECT_TRUE(Load(ByteBuilder().Header(1).U32(1, 0).Str("Gone")));
    EXPECT_EQ(log.Problems().back(), "Invalid Texture 'Gone', discarding it.");
}

TEST_F(GFXFontTest, DynamicFontsHaveAPageSizeFromVersion3)
{
    const Bytes outlines = ReadDejaVu();
    const Ref<GFXFont> font = Load(ByteBuilder().Header(2).U32(3, 0, outlines.size()).Raw(outlines));
    ASSERT_TRUE(font && font->Save());
    EXPECT_EQ(font->GetDevicePage(0).texture->GetWidth(), 1024);
    EXPECT_TRUE(ReadBytes(path) == MakeDynamicFontFile(512).Get());

    ReplaceFile(path, MakeDynamicFontFile(128));
    ASSERT_TRUE(font->Reload());
    EXPECT_EQ(font->GetDevicePage(0).texture->GetWidth(), 256);
}

TEST_F(GFXFontTest, GlyphsTakeSlotsInTheOrderMet)
{
    const Ref<GFXFont> font = Load(MakeDynamicFontFile(512));
    ASSERT_TRUE(font && font->PrepareGlyphs("W\xA0\niW", false));
    EXPECT_EQ(font->GetGlyphIndex('W'), 2);
    EXPECT_GT(font->GetGlyphWidth(2), 3 * font->GetGlyphWidth(3));
    EXPECT_EQ(font->GetGlyphWidth(1), 127 / 255.0f);
    EXPECT_EQ(font->GetGlyphWidth(0xFF0A), 0);

    // The no-break space has no pixels, and so becomes the space.
    std::array<uint16_t, 5> codes;
    uint32_t count = 0;
    uint16_t caret = GFXFont::kNoCaret;
    ASSERT_TRUE(font->ConvertString(codes, count, "i\xA0\nW", caret, false));
    EXPECT_THAT(codes, ElementsAre(3, 1, 0xFF0A, 2, 0));

    font->PrepareGlyphs(MakeLetters(300), true);
    EXPECT_EQ(font->GetGlyphIndex(0x100 + 299), 303);
    EXPECT_TRUE(font->GetDevicePage(1).texture && !font->GetDevicePage(2).texture);
    Array<uint8_t> pages;
    EXPECT_TRUE(font->CollectGlyphPages(std::array<uint16_t, 4>{303, 0xFF0A, 2, 256}, pages));
    EXPECT_THAT(std::vector(pages.begin(), pages.end()), ElementsAre(1, 0));

    ASSERT_TRUE(font->Reload());
    font->PrepareGlyphs("i", false);
    EXPECT_EQ(font->GetGlyphIndex('i'), 2);
    EXPECT_EQ(font->GetGlyphIndex('W'), 0);
    EXPECT_FALSE(font->GetDevicePage(1).texture);
}

TEST_F(GFXFontTest, DynamicFontsWrapAfterTheirOwnMarks)
{
    const Ref<GFXFont> font = Load(MakeDynamicFontFile(256));
    font->PrepareGlyphs("a,b", false);
    std::array<uint16_t, 11> codes;
    uint32_t count = 0;
    uint16_t caret = GFXFont::kNoCaret;
    font->ConvertString(codes, count, "a,bbb", caret, false);
    font->BreakLines(codes, count, {.fixedCase = true}, {.width = 3.5f}, caret);
    EXPECT_THAT(std::vector(codes.begin(), codes.begin() + count), ElementsAre(2, 3, 0xFF0A, 4, 4, 4));
}

TEST_F(GFXFontTest, SlotsEndBeforeTheControlPage)
{
    // Characters that the face lacks are drawn as a box, so each takes a slot.
    const Ref<GFXFont> font = Load(MakeDynamicFontFile(32));
    uint32_t character = 0x20000;
    while (character < 0x30000 && font->RenderGlyph(character))
        ++character;
    EXPECT_EQ(font->GetGlyphIndex(character - 1), 0xFEFF);
    EXPECT_EQ(font->GetGlyphIndex(character), 0);
}

TEST_F(GFXFontTest, AFaceOutlivesTheFontEngine)
{
    const Ref<GFXFont> font = Load(MakeDynamicFontFile(256));
    GFXFont::ShutdownFontEngine();
    EXPECT_TRUE(font->RenderGlyph('A'));
}

TEST_F(GFXFontTest, BrokenFilesAreRefusedOrGiveNoText)
{
    const Bytes whole = MakeDynamicFontFile(256, Bytes(9, 1));
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(Load(Bytes(whole.begin(), whole.begin() + size))) << size;

    std::array<uint16_t, 2> codes;
    uint32_t count = 0;
    uint16_t caret = 0;
    for (const Bytes& file : {whole, MakeDynamicFontFile(15).Get(), ByteBuilder().Header(3).U32(0, 0).Get()})
        EXPECT_FALSE(Load(file)->ConvertString(codes, count, "A", caret, false));
    EXPECT_FALSE(Load(MakeDynamicFontFile(0xFFFF))->RenderGlyph('.'));
}

TEST_F(GFXFontTest, MutatedFilesFailToLoadOrStayUsable)
{
    // The file's own fields and the table directory of the outlines.
    constexpr size_t kMutatedSize = 64;
    const Bytes whole = MakeDynamicFontFile(64);
    for (size_t offset = 0; offset < kMutatedSize; ++offset) {
        Bytes file = whole;
        file[offset] ^= 0x81;
        const Ref<GFXFont> font = Load(file);
        if (!font)
            continue;
        font->PrepareGlyphs("W.", false);
        std::array<uint16_t, 5> codes;
        uint32_t count = 0;
        uint16_t caret = 0;
        const bool converted = font->ConvertString(codes, count, "W.", caret, false);
        EXPECT_EQ(count, converted ? 2u : 0u) << offset;
        EXPECT_LE(font->GetTextWidth(std::span(codes).first(count), {}), 2) << offset;
    }
}

} // namespace
} // namespace Corvane::EngineCore
