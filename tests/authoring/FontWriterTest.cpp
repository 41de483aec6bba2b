#include "authoring/FontWriter.h"

#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/ByteBuilder.h"
#include "support/GraphicsFixture.h"
#include "support/TestFonts.h"

namespace Corvane::Authoring {
namespace {

using namespace EngineCore;
using namespace Testing;

const std::filesystem::path kOutlines = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class FontWriterTest : public GraphicsFixture {};

// The header's bytes are written out here by hand; the engine then draws a glyph of the font.
TEST_F(FontWriterTest, WritesADynamicFontThatTheEngineDraws)
{
    const FontWriter writer(kOutlines, 128);
    const Bytes outlines = ReadDejaVu();
    const Bytes expected = ByteBuilder()
                               .U8(3, 0, 0, 0, 'V', 'h', 'X', 3)
                               .U8(3, 0, 0, 0, 0, 0, 0, 0)
                               .U16(128)
                               .U32(uint32_t(outlines.size()))
                               .Raw(outlines)
                               .Get();
    const std::string built = writer.Build();
    EXPECT_TRUE(Bytes(built.begin(), built.end()) == expected);

    ASSERT_TRUE(writer.Save(home / "", "Sans"));
    const Ref<GFXFont> font = kernel.GetResourceFactory()->GetResource<GFXFont>("Sans");
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetFontType(), GFXFontType::Dynamic);
    EXPECT_TRUE(font->RenderGlyph('A'));
    EXPECT_FALSE(std::filesystem::exists(home / "Resources/Fonts/Sans.fnt.part"));
}

TEST_F(FontWriterTest, RefusesWhatIsNoFontWithItsName)
{
    const std::string notAFont = home / "Notes.ttf";
    WriteText(notAFont, "not a font");
    const std::pair<std::string, std::string> cases[] = {
        {home / "Missing.ttf", "cannot read " + home / "Missing.ttf"},
        {notAFont, notAFont + ": FreeType finds no font in it"},
    };
    for (const auto& [path, fault] : cases) {
        try {
            FontWriter{path};
            ADD_FAILURE() << path;
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(error.what(), fault);
        }
    }
}

} // namespace
} // namespace Corvane::Authoring
