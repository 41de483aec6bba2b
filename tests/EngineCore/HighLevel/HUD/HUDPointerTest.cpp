// What presses, drags, releases and keys do to the components of the current user's HUD, frame by frame.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "support/GameFixture.h"

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;
using Kind = HUDElementKind;
using Event = HUDElementEvent;

class HUDPointerTest : public GameFixture {
protected:
    HUDPointerTest()
    {
        device.EnableMouse();
        device.EnableKeyboard();
        device.EnableKeyboardEvents(true);
    }

    HUDTree& Tree() const { return *GetUser().GetHUDTree(); }

    // A component with an action of its own for each event given, each tagged with the component's tag and the event.
    HUDElement& Make(Kind kind, const char* tag, Vector2 position, Vector2 size,
                     std::initializer_list<std::pair<Event, const char*>> actions = {})
    {
        HUDElement& component = *Tree().CreateComponent(kind, tag);
        component.GetLook().position = position;
        component.SetSize(size);
        for (const auto& [event, name] : actions)
            component.SetAction(event, Tree().CreateAction((std::string(tag) + "." + name).c_str()));
        return component;
    }

    // The actions that one frame's input gives to start, by their tags.
    std::vector<std::string> Frame()
    {
        Step();
        std::vector<std::string> tags;
        const auto& actions = Tree().GetRegistry().GetActions().GetTags();
        for (const HUDAction* action : Tree().GetActionsToStart()) {
            for (uint32_t i = 0; i < actions.GetCount(); ++i) {
                if (actions.GetAt(i) == action)
                    tags.emplace_back(actions.GetKeyAt(i).View());
            }
        }
        return tags;
    }

    std::vector<std::string> MoveTo(Vector2 point) { return device.PushMouseMove(point), Frame(); }
    std::vector<std::string> Press() { return device.PushMouseButtonEvent(0, true), Frame(); }
    std::vector<std::string> Release() { return device.PushMouseButtonEvent(0, false), Frame(); }
    void Type(uint8_t key, uint16_t character = 0)
    {
        device.PushKeyboardEvent({int16_t(character), key, true});
        device.PushKeyboardEvent({0, key, false});
        Step(2);
    }

    INPDevice& device = *kernel.GetINPDevice();
};

constexpr std::initializer_list<std::pair<Event, const char*>> kButtonActions = {
    {Event::A, "click"},          {Event::B, "clicked"},       {Event::MouseEnter, "enter"},
    {Event::MouseLeave, "leave"}, {Event::GainFocus, "focus"}, {Event::LoseFocus, "blur"}};

TEST_F(HUDPointerTest, AClickCompletesOnlyWhereItBegan)
{
    HUDElement& button = Make(Kind::Button, "button", {-0.5f, 0}, {0.5f, 0.5f}, kButtonActions);
    Make(Kind::Check, "check", {0.5f, 0}, {0.5f, 0.5f},
         {{Event::A, "checked"}, {Event::B, "unchecked"}, {Event::MouseEnter, "enter"}});
    Tree().SetDefaultOnClickAction(Tree().CreateAction("default.click"));
    Tree().SetDefaultOnClickedAction(Tree().CreateAction("default.clicked"));

    // A click that waits, so that it is still seen running after the frame.
    HUDAction& click = *Tree().GetActionFromTag("button.click");
    click.CommandBegin(HUDCommandType::Sleep);
    click.CommandPushNumber(60000);
    click.CommandEnd();

    EXPECT_THAT(MoveTo({-0.5f, 0}), ElementsAre("button.enter"));
    EXPECT_EQ(Tree().GetCursorShape(), HUDCursorShape::HandPointing);
    EXPECT_THAT(Press(), ElementsAre("button.click", "button.focus"));
    EXPECT_TRUE(Tree().IsActionRunning(&click));
    EXPECT_EQ(Tree().GetFocusedElement(), &button);
    EXPECT_THAT(Release(), ElementsAre("button.clicked"));

    // Dragged off before the release: the button loses the pointer, and the check only gains it.
    EXPECT_THAT(Press(), ElementsAre("button.click"));
    EXPECT_THAT(MoveTo({0.5f, 0}), ElementsAre("button.leave"));
    EXPECT_THAT(Release(), ElementsAre("check.enter"));
    EXPECT_THAT(Press(), ElementsAre("button.blur"));
    EXPECT_THAT(Release(), ElementsAre("check.checked"));
    EXPECT_THAT(Press(), ElementsAre());
    EXPECT_THAT(Release(), ElementsAre("check.unchecked"));

    // Empty space drops the focus and starts the default actions; the check that the pointer left is told once.
    EXPECT_THAT(MoveTo({0, 0.9f}), ElementsAre());
    EXPECT_THAT(Press(), ElementsAre("default.click"));
    EXPECT_EQ(Tree().GetFocusedElement(), nullptr);
    EXPECT_THAT(Release(), ElementsAre("default.clicked"));

    // Return on the focused button is a click.
    Tree().SetFocus(&button);
    Step();
    device.PushKeyboardEvent({13, 35, true});
    EXPECT_THAT(Frame(), ElementsAre("button.clicked"));
}

TEST_F(HUDPointerTest, OutsideTheModalComponentClicksGoToTheDefaultActions)
{
    Make(Kind::Button, "button", {-0.5f, 0}, {0.5f, 0.5f}, kButtonActions);
    HUDElement& dialog = Make(Kind::Container, "dialog", {0.5f, 0}, {1, 1});
    HUDElement& ok = Make(Kind::Button, "ok", {0, 0}, {1, 1}, {{Event::A, "click"}});
    dialog.SetContainer(ok);
    Tree().SetDefaultOnClickAction(Tree().CreateAction("default.click"));
    ASSERT_TRUE(Tree().EnterModalMode(&dialog));

    MoveTo({-0.5f, 0});
    EXPECT_THAT(Press(), ElementsAre("default.click"));
    EXPECT_EQ(Tree().GetFocusedElement(), nullptr);
    Release();
    MoveTo({0.5f, 0});
    EXPECT_THAT(Press(), ElementsAre("ok.click"));
    Release();
    Tree().LeaveModalMode(&dialog);
    MoveTo({-0.5f, 0});
    EXPECT_THAT(Press(), ElementsAre("button.click", "button.focus"));
}

TEST_F(HUDPointerTest, ASliderJumpsToAPressOffItsThumbAndFollowsTheDrag)
{
    // 1 wide and 0.2 high on a square screen: the thumb is 0.2 of the track wide.
    HUDElement& slider = Make(Kind::Slider, "slider", {0, 0}, {1, 0.2f}, {{Event::B, "changed"}});
    MoveTo({0, 0});
    EXPECT_THAT(Press(), ElementsAre("slider.changed"));
    EXPECT_EQ(slider.SliderGetValue(), 127); // (0.5 - 0.1) * 255 / 0.8 = 127.5
    EXPECT_THAT(MoveTo({1, 0}), ElementsAre("slider.changed"));
    EXPECT_EQ(slider.SliderGetValue(), 255);
    // Off the slider the drag goes on.
    EXPECT_THAT(MoveTo({-0.45f, 0.8f}), ElementsAre("slider.changed"));
    EXPECT_EQ(slider.SliderGetValue(), 0);
    EXPECT_THAT(MoveTo({-0.9f, 0.8f}), ElementsAre());
    Release();
    EXPECT_THAT(MoveTo({0, 0}), ElementsAre());
    EXPECT_EQ(slider.SliderGetValue(), 0);
}

TEST_F(HUDPointerTest, ListRowsToggleAtThePressOrWithFingerScrollingAtAReleaseInPlace)
{
    // The whole screen, with rows of a quarter of its height from the top: 16 rows, twice its height.
    HUDElement& list = Make(Kind::List, "list", {0, 0}, {2, 2}, {{Event::A, "selection"}});
    for (int i = 0; i < 16; ++i)
        list.ListAddItem("row", nullptr);
    MoveTo({0, 0.9f});
    EXPECT_THAT(Press(), ElementsAre("list.selection"));
    EXPECT_TRUE(list.ListIsItemSelectedAt(0));
    EXPECT_THAT(Release(), ElementsAre());

    list.ListEnableFingerScrolling(true);
    MoveTo({0, 0.6f});
    EXPECT_THAT(Press(), ElementsAre());
    EXPECT_THAT(Release(), ElementsAre("list.selection"));
    EXPECT_TRUE(list.ListIsItemSelectedAt(1));

    // Dragged up by a row, the rows move up by a row, which is a sixteenth of the scale, and the release selects
    // nothing.
    EXPECT_THAT(Press(), ElementsAre());
    MoveTo({0, 0.85f});
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 1.0f / 16, 1e-5f);
    EXPECT_THAT(Release(), ElementsAre());
    EXPECT_EQ(list.ListGetSelectedItemCount(), 2u);

    // The thumb, from 0.9 down to 0 on the screen, follows the pointer with the offset that it had at the press.
    list.ListEnableFingerScrolling(false);
    list.ListSetVerticalScrollPos(0);
    MoveTo({0.95f, 0.4f});
    EXPECT_EQ(Tree().GetCursorShape(), HUDCursorShape::HandPointing);
    Press();
    MoveTo({0.95f, -0.05f});
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 0.25f, 1e-5f);
    MoveTo({-0.5f, -2.0f});
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 0.5f, 1e-5f);
    Release();
    Tree().ForceCursorShape(HUDCursorShape::Default);
    MoveTo({0.95f, 0.4f});
    EXPECT_EQ(Tree().GetCursorShape(), HUDCursorShape::Default);
    Tree().ForceCursorShape(HUDCursorShape::None);

    // The wheel scrolls the focused list.
    list.ListSetVerticalScrollPos(0);
    list.ListEnableMouseWheelHandling(true);
    ASSERT_EQ(Tree().GetFocusedElement(), &list);
    device.PushMouseWheel(-1);
    Step();
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 1.0f / 16, 1e-6f);
}

TEST_F(HUDPointerTest, TypedTextReachesTheFocusedEditBox)
{
    HUDElement& edit = Make(Kind::Edit, "edit", {0, 0}, {1, 1}, {{Event::B, "changed"}});
    MoveTo({0, 0});
    Press();
    Release();
    ASSERT_EQ(Tree().GetFocusedElement(), &edit);
    EXPECT_EQ(Tree().GetCursorShape(), HUDCursorShape::IBeam);

    // ASCII: the key says what is typed, shift makes capitals.
    device.PushKeyboardEvent({0, 28, true});
    Step();
    Type(0, 'a');
    device.PushKeyboardEvent({0, 28, false});
    Step();
    Type(0, 'a');
    Type(98);
    Type(36);
    EXPECT_EQ(edit.GetText(), "Aa\x80 ");

    // UTF-8: the character says it, and editing keys edit.
    edit.EditSetText("");
    edit.EditSetTextEncoding(1);
    for (const uint16_t character : {u'h', u'\u00E9', u'\u20AC'})
        Type(7, character);
    EXPECT_EQ(edit.GetText(), "h\xC3\xA9\xE2\x82\xAC");
    Type(33); // left
    Type(76); // backspace
    EXPECT_EQ(edit.GetText(), "h\xE2\x82\xAC");
    EXPECT_EQ(edit.EditGetCursorPos(), 1);
    Type(43, '\t');
    Type(40);
    Type(36);
    EXPECT_EQ(edit.GetText(), "h\xE2\x82\xAC ");
    device.PushKeyboardEvent({13, 35, true});
    EXPECT_THAT(Frame(), ElementsAre("edit.changed"));
}

} // namespace
} // namespace Corvane::Testing
