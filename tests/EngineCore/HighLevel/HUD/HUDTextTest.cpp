// How many lines a component's text wraps into.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/GraphicsFixture.h"
#include "support/TestFonts.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using HUDTextTest = GraphicsFixture;

TEST_F(HUDTextTest, TextWrapsInItsOwnFontOnly)
{
    std::filesystem::create_directories(home / "Resources/Fonts");
    MakeDynamicFontFile(256).Save(home / "Resources/Fonts/Sans.fnt");
    const Ref<HUDTree> tree = MakeRef<HUDTree>();
    HUDElement& label = *tree->CreateComponent(HUDElementKind::Label);
    // 3.5 times as wide as high, with cells as wide as the text is high.
    label.SetSize({1.75f * tree->GetInverseAspectRatio(), 0.5f});
    label.GetTextStyle() = {.height = 1.0f, .letterSpacing = 0.0f, .lineSpacing = 0.0f, .textCase = 1};
    label.LabelSetText("a,bbb");
    tree->SetDefaultFont(Resource::GetFactory().GetResource<GFXFont>("Sans"));
    EXPECT_EQ(label.GetTextTotalLineCount(), 0u);

    label.SetFont(tree->GetDefaultFont());
    ASSERT_NE(label.GetFont(), nullptr);
    EXPECT_EQ(label.GetTextTotalLineCount(), 2u);
    label.LabelSetText("a,b");
    EXPECT_EQ(label.GetTextTotalLineCount(), 1u);
    label.LabelSetText("");
    EXPECT_EQ(label.GetTextTotalLineCount(), 0u);
}

} // namespace
} // namespace Corvane::Testing
