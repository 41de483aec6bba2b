// The host's virtual keyboard and the local user's focused edit box.
#include "ClientCore/ClientFixture.h"

#include "EngineCore/HighLevel/HUD/HUDTree.h"

namespace Corvane::Testing {
namespace {

using VirtualKeyboardTest = ClientFixture;

TEST_F(VirtualKeyboardTest, IsNeededForAFocusedEditBoxWhenTheGameAsksForIt)
{
    EXPECT_FALSE(ClientEngine_IsVirtualKeyboardNeeded());
    EXPECT_STREQ(ClientEngine_GetFocusedEditText(), "");
    Play();
    HUDTree& tree = *GetPlayer().GetHUDTree();
    HUDElement& edit = *tree.CreateComponent(HUDElementKind::Edit);
    HUDElement& button = *tree.CreateComponent(HUDElementKind::Button);
    edit.EditSetMaxLength(5);
    edit.EditSetTextEncoding(1);
    ASSERT_TRUE(tree.SetFocus(&edit));
    EXPECT_FALSE(ClientEngine_IsVirtualKeyboardNeeded());

    GetGame().SetOption(GameOption::AutomaticVirtualKeyboard, 1);
    EXPECT_TRUE(ClientEngine_IsVirtualKeyboardNeeded());
    ClientEngine_SetFocusedEditText("caf\xC3\xA9s!");
    EXPECT_STREQ(ClientEngine_GetFocusedEditText(), "caf\xC3\xA9");
    EXPECT_EQ(edit.EditGetCursorPos(), 5);
    ClientEngine_SetFocusedEditText("\xC3\xA9\xC3\xA9\xC3\xA9");
    EXPECT_STREQ(ClientEngine_GetFocusedEditText(), "\xC3\xA9\xC3\xA9");

    ASSERT_TRUE(tree.SetFocus(&button));
    EXPECT_FALSE(ClientEngine_IsVirtualKeyboardNeeded());
    ClientEngine_ClearHUDFocus();
    EXPECT_EQ(tree.GetFocusedElement(), nullptr);
    EXPECT_STREQ(ClientEngine_GetFocusedEditText(), "");
    ClientEngine_SetFocusedEditText("nothing");
    EXPECT_STREQ(edit.GetText().CStr(), "\xC3\xA9\xC3\xA9");
}

} // namespace
} // namespace Corvane::Testing
