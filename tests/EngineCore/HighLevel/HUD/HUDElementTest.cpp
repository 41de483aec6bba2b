// Components: their defaults, their frames against closed forms, hit tests, lists, edit boxes and sliders.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "support/DrivenClock.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAre;
using Kind = HUDElementKind;

void ExpectNear(Vector2 actual, Vector2 expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
}

class HUDElementTest : public testing::Test {
protected:
    HUDElement& Make(Kind kind, Vector2 position = {}, Vector2 size = {2, 2}, HUDOrigin origin = HUDOrigin::Center)
    {
        HUDElement& component = *tree->CreateComponent(kind);
        component.GetLook().position = position;
        component.GetLook().origin = origin;
        component.SetSize(size);
        return component;
    }

    Ref<HUDTree> tree = MakeRef<HUDTree>();
};

TEST_F(HUDElementTest, ANewComponentAndItsKinds)
{
    HUDElement& component = *tree->CreateComponent(Kind::None);
    EXPECT_EQ(component.GetFlags().GetBits(), 1u);
    EXPECT_EQ(component.GetOpacity(), 255);
    EXPECT_EQ(component.GetZOrder(), 127);
    EXPECT_EQ(component.GetLook().backgroundColor, GFXColor(0x444444CC));
    EXPECT_EQ(component.GetLook().foregroundColor, GFXColor(0xFFFFFFFF));
    EXPECT_EQ(component.GetLook().borderColor, GFXColor(0x000000FF));
    EXPECT_EQ(component.GetTextStyle().height, 0.5f);
    EXPECT_EQ(component.GetListStyle().rowHeight, 0.125f);
    EXPECT_EQ(component.EditGetMaxLength(), 1024);

    component.SetType(Kind::List);
    EXPECT_EQ(component.GetFlags().GetBits(), 7u);
    component.ListAddItem("row", nullptr);
    component.ListAddColumn();
    component.SetType(Kind::List);
    EXPECT_EQ(component.ListGetItemCount(), 0u);
    ASSERT_EQ(component.ListGetColumnCount(), 1u);
    EXPECT_EQ(component.ListGetColumnAt(0).width, 1.0f);
}

TEST_F(HUDElementTest, FramesNestWithOriginsAndAspectInvariance)
{
    HUDElement& corner = Make(Kind::Picture, {-1, 1}, {1, 1}, HUDOrigin::TopLeft);
    ExpectNear(corner.ComputeScreenSpacePoint({1, -1}, 1.0f), {0, 0});
    ExpectNear(corner.ComputeScreenSpacePoint({-1, 1}, 1.0f), {-1, 1});

    // 480 x 320 pixels: a square of half the screen's height.
    HUDElement& square = Make(Kind::Picture, {}, {0.5f, 0.5f});
    square.SetAspectInvariant(true);
    const float inverseAspect = 320.0f / 480.0f;
    const HUDScreenBox squareBox = square.ComputeScreenBox(inverseAspect);
    EXPECT_NEAR(2 * squareBox.halfSize.x, 0.5f * inverseAspect, 1e-6f);
    EXPECT_NEAR(squareBox.halfSize.x * 480, squareBox.halfSize.y * 320, 1e-4f);

    // A container over x 0..1 and y -0.25..0.25; a child in its lower left quarter; an aspect-invariant child in it.
    HUDElement& container = Make(Kind::Container, {0.5f, 0}, {1, 0.5f});
    HUDElement& child = Make(Kind::Label, {-1, -1}, {1, 1}, HUDOrigin::BottomLeft);
    HUDElement& invariant = Make(Kind::Label, {0.5f, 0}, {1, 1}, HUDOrigin::Right);
    container.SetContainer(child);
    container.SetContainer(invariant);
    invariant.SetAspectInvariant(true);
    ExpectNear(child.ComputeScreenSpacePoint({-1, -1}, inverseAspect), {0, -0.25f});
    ExpectNear(child.ComputeScreenSpacePoint({1, 1}, inverseAspect), {0.5f, 0});
    ExpectNear(child.ComputeLocalSpacePoint({0.25f, -0.125f}, inverseAspect), {0, 0});
    const HUDScreenBox box = invariant.ComputeScreenBox(inverseAspect);
    EXPECT_NEAR(box.halfSize.x * 480, box.halfSize.y * 320, 1e-4f); // square in pixels
    EXPECT_NEAR(box.GetMax().x, 0.75f, 1e-6f);                      // its right edge at its position
    EXPECT_NEAR(box.halfSize.y, 0.125f, 1e-6f);
    EXPECT_NEAR(container.ComputeAspectScale(inverseAspect), 0.5f, 1e-6f);

    // Matching puts a point of one on the other's, in its own parent's frame: (0, 1) lies at (-1, 4) there.
    child.MatchScreenSpaceTopRightCorner(corner);
    ExpectNear(child.GetLook().position, {-1, 4});
    ExpectNear(child.ComputeScreenSpacePoint({-1, -1}, tree->GetInverseAspectRatio()), {0, 1});
    child.MatchScreenSpaceWidth(corner);
    EXPECT_NEAR(child.GetSize().x, 2.0f, 1e-6f);
    // Nothing moves inside a parent of no height.
    container.SetSize({1, 0});
    child.MatchScreenSpaceCenter(corner);
    ExpectNear(child.GetLook().position, {-1, 4});
}

TEST_F(HUDElementTest, HitTestsFindTheTopmostVisibleComponentAndItsPart)
{
    HUDElement& back = Make(Kind::Button, {0, 0}, {1, 1});
    HUDElement& front = Make(Kind::Button, {0.5f, 0}, {1, 1});
    HUDElement& round = Make(Kind::Button, {-0.5f, 0.5f}, {0.5f, 0.5f});
    round.GetLook().shapeType = 2;
    EXPECT_EQ(tree->GetComponentAtPoint({0.25f, 0}), &front);
    EXPECT_EQ(tree->GetComponentAtPoint({-0.25f, 0}), &back);
    EXPECT_EQ(tree->GetComponentAtPoint({-0.5f, -0.5f}), &back); // the edge belongs to it
    EXPECT_EQ(tree->GetComponentAtPoint({0, 0.6f}), nullptr);
    back.SetZOrder(128);
    EXPECT_EQ(tree->GetComponentAtPoint({0.25f, 0}), &back);
    back.SetFlag(HUDElementFlag::IgnoredByMouse, true);
    EXPECT_EQ(tree->GetComponentAtPoint({0.25f, 0}), &front);
    front.SetOpacity(0);
    EXPECT_EQ(tree->GetComponentAtPoint({0.25f, 0}), nullptr);
    // The ellipse's corners are outside; a rotation changes nothing.
    round.GetLook().rotation = 1.0f;
    EXPECT_EQ(tree->GetComponentAtPoint({-0.5f, 0.5f}), &round);
    EXPECT_EQ(tree->GetComponentAtPoint({-0.3f, 0.7f}), nullptr);

    // Inside a container the child wins, and the container itself where no child is.
    HUDElement& panel = Make(Kind::Container, {0, -0.75f}, {2, 0.5f});
    HUDElement& inside = Make(Kind::Check, {-1, 0}, {1, 2}, HUDOrigin::Left);
    panel.SetContainer(inside);
    EXPECT_EQ(tree->GetComponentAtPoint({-0.5f, -0.75f}), &inside);
    EXPECT_EQ(tree->GetComponentAtPoint({0.5f, -0.75f}), &panel);

    // A full-screen list of 20 rows: rows, arrows, thumb and track.
    tree->Clear();
    HUDElement& list = Make(Kind::List);
    for (int i = 0; i < 20; ++i)
        list.ListAddItem("row", nullptr);
    const auto at = [&](float u, float v) {
        const HUDTree::Hit hit = tree->GetComponentAtPointEx({2 * u - 1, 2 * v - 1});
        EXPECT_EQ(hit.component, &list);
        return std::pair(hit.zone, hit.row);
    };
    EXPECT_EQ(at(0.5f, 0.95f), std::pair(HUDZone::ListRows, 0));
    EXPECT_EQ(at(0.5f, 0.8f), std::pair(HUDZone::ListRows, 1));
    EXPECT_EQ(at(0.97f, 0.97f), std::pair(HUDZone::ListTopArrow, -1));
    EXPECT_EQ(at(0.97f, 0.03f), std::pair(HUDZone::ListBottomArrow, -1));
    EXPECT_EQ(at(0.97f, 0.6f), std::pair(HUDZone::ListThumb, -1)); // 0.95 - 0.9 * 0.4 = 0.59 up to 0.95
    EXPECT_EQ(at(0.97f, 0.5f), std::pair(HUDZone::None, -1));
    list.ListEnableSelection(false);
    EXPECT_EQ(at(0.5f, 0.95f), std::pair(HUDZone::None, -1));
    list.ListEnableFingerScrolling(true);
    EXPECT_EQ(at(0.5f, 0.95f), std::pair(HUDZone::ListRows, 0));
    // Scrolled by half a row, the top row shows its lower half, down to 0.9375.
    list.ListSetVerticalScrollPos(0.6f * 0.0625f / 1.5f);
    EXPECT_EQ(at(0.5f, 0.95f), std::pair(HUDZone::ListRows, 0));
    EXPECT_EQ(at(0.5f, 0.93f), std::pair(HUDZone::ListRows, 1));
}

TEST_F(HUDElementTest, ListsScrollWithinTheirRangeAndKeepTheirPlaceThroughARefill)
{
    HUDElement& list = Make(Kind::List);
    for (int i = 0; i < 5; ++i)
        list.ListAddItem("row " + std::to_string(i), nullptr);
    float fraction = 0;
    list.ListScrollOneItemDown();
    EXPECT_EQ(list.ListGetVerticalScrollRange(), 0.0f);
    EXPECT_EQ(list.ListGetVerticalScrollPos(), 0.0f);
    EXPECT_EQ(list.ListGetFirstVisibleItem(fraction), 0);
    EXPECT_EQ(list.ListGetLastVisibleItem(fraction), 4);

    for (int i = 5; i < 20; ++i)
        list.ListAddItem("row " + std::to_string(i), nullptr);
    EXPECT_NEAR(list.ListGetVerticalScrollRange(), 0.6f, 1e-6f);
    list.ListScrollOneItemDown();
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 0.05f, 1e-6f);
    list.ListSetVerticalScrollPos(5.0f);
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 0.6f, 1e-6f);
    EXPECT_EQ(list.ListGetLastVisibleItem(fraction), 19);
    EXPECT_EQ(list.ListGetFirstVisibleItem(fraction), 12);

    list.ListRemoveAllItems();
    EXPECT_EQ(list.ListGetVerticalScrollPos(), 0.0f);
    EXPECT_EQ(list.ListGetFirstVisibleItem(fraction), -1);
    for (int i = 0; i < 20; ++i)
        list.ListAddItem("again", nullptr);
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 0.6f, 1e-6f);

    list.ListSetItemTextAt(0, 3, "fourth");
    EXPECT_EQ(list.ListGetItemAt(0).texts.GetCount(), 4u);
    EXPECT_EQ(list.ListGetItemTextAt(0, 2), "");
    EXPECT_EQ(list.ListGetItemTextAt(0, 3), "fourth");
    EXPECT_EQ(list.ListGetItemTextAt(25, 0), "");
}

// Scripts may give any number: the rows seen stay rows of the list.
TEST_F(HUDElementTest, AScrollPositionOrRowHeightThatIsNoNumberLeavesTheVisibleRowsInTheList)
{
    HUDElement& list = Make(Kind::List);
    for (int i = 0; i < 20; ++i)
        list.ListAddItem("row", nullptr);
    float fraction = 0;
    list.ListSetVerticalScrollPos(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(list.ListGetVerticalScrollPos(), 0.0f);
    EXPECT_EQ(list.ListGetFirstVisibleItem(fraction), 0);
    EXPECT_EQ(list.ListGetLastVisibleItem(fraction), 8); // (1 + 0) / 0.125

    list.GetListStyle().rowHeight = std::numeric_limits<float>::infinity();
    list.ListSetVerticalScrollPos(0.5f);
    for (const int32_t row : {list.ListGetFirstVisibleItem(fraction), list.ListGetLastVisibleItem(fraction)}) {
        EXPECT_GE(row, 0);
        EXPECT_LT(row, 20);
    }
}

TEST_F(HUDElementTest, SmoothScrollingCoversFiveTimesTheFrameTimeOfTheDistanceLeft)
{
    DrivenClock clock;
    HUDElement& list = Make(Kind::List);
    for (int i = 0; i < 20; ++i)
        list.ListAddItem("row", nullptr);
    list.ListEnableSmoothScrolling(true);
    list.ListScrollOneItemDown();
    EXPECT_EQ(list.ListGetVerticalScrollPos(), 0.0f);
    clock.Advance(0.5); // idle for longer than the longest step
    list.ListUpdateSmoothScrolling();
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 0.05f * 0.1f * 5, 1e-6f);
    clock.Advance(1.0 / 60);
    list.ListUpdateSmoothScrolling();
    EXPECT_NEAR(list.ListGetVerticalScrollPos(), 0.025f + 0.025f * 5 / 60, 1e-6f);
}

TEST_F(HUDElementTest, SingleSelectionKeepsOneRowAndMayRefuseToLetItGo)
{
    HUDElement& list = Make(Kind::List);
    for (int i = 0; i < 4; ++i)
        list.ListAddItem("row", nullptr);
    EXPECT_TRUE(list.ListSelectItemAt(1, true));
    EXPECT_TRUE(list.ListSelectItemAt(2, true));
    EXPECT_FALSE(list.ListSelectItemAt(2, true));
    EXPECT_EQ(list.ListGetSelectedItemCount(), 2u);
    EXPECT_EQ(list.ListGetSelectedItemAt(1), 2);
    EXPECT_EQ(list.ListGetSelectedItemAt(2), -1);

    list.ListEnableSingleSelection(true);
    list.ListSelectAllItems(true);
    EXPECT_EQ(list.ListGetSelectedItemCount(), 1u);
    EXPECT_EQ(list.ListGetSelectedItemAt(0), 3);
    list.ListEnableSingleSelectionToggling(false);
    EXPECT_FALSE(list.ListToggleItemSelectionAt(3));
    list.ListEnableSelection(false);
    EXPECT_TRUE(list.ListIsItemSelectedAt(3));
    EXPECT_FALSE(list.ListToggleItemSelectionAt(9));
}

TEST_F(HUDElementTest, EditBoxesCutAndStepByWholeCharacters)
{
    HUDElement& edit = Make(Kind::Edit);
    edit.EditSetText(std::string(1500, 'x'));
    EXPECT_EQ(edit.GetText().GetCharCount(), 1024u);
    EXPECT_EQ(edit.EditGetCursorPos(), 1024);
    edit.EditInsertChar('y');
    EXPECT_EQ(edit.GetText().GetCharCount(), 1024u);

    edit.EditSetTextEncoding(1);
    edit.EditSetText("a\xC3\xA9");
    EXPECT_EQ(edit.EditGetCursorPos(), 3);
    edit.EditDeleteCharBeforeCursor();
    EXPECT_EQ(edit.GetText(), "a");
    EXPECT_EQ(edit.EditGetCursorPos(), 1);
    const uint8_t euro[] = {0xE2, 0x82, 0xAC};
    edit.EditSetCursorPos(0);
    edit.EditInsertBytes(euro);
    EXPECT_EQ(edit.GetText(), "\xE2\x82\xAC"
                              "a");
    EXPECT_EQ(edit.EditGetCursorPos(), 3);
    edit.EditMoveCursorLeft();
    EXPECT_EQ(edit.EditGetCursorPos(), 0);

    // The maximum length never splits a character.
    edit.EditSetMaxLength(4);
    edit.EditSetText("ab\xE2\x82\xAC");
    EXPECT_EQ(edit.GetText(), "ab");

    // A cut sequence is stepped over one byte at a time, and deleting it reads nothing beyond the text.
    edit.EditSetMaxLength(1024);
    edit.EditSetText("\xE2\x82");
    edit.EditSetCursorPos(0);
    edit.EditMoveCursorRight();
    EXPECT_EQ(edit.EditGetCursorPos(), 2);
    edit.EditSetText("z\xE2");
    edit.EditSetCursorPos(1);
    edit.EditDeleteCharAfterCursor();
    EXPECT_EQ(edit.GetText(), "z");

    // Any text change keeps the caret within the text.
    edit.EditSetText("hello");
    edit.LabelSetText("hi");
    EXPECT_EQ(edit.EditGetCursorPos(), 2);
}

TEST_F(HUDElementTest, ASliderThumbSpansItsTrackFromTheMinimumToTheMaximum)
{
    HUDElement& slider = Make(Kind::Slider, {}, {1, 0.25f});
    const float ratio = slider.SliderGetThumbRatio(0.75f);
    EXPECT_NEAR(ratio, 0.25f * 0.75f, 1e-6f);
    EXPECT_EQ(slider.SliderGetThumbMin(ratio).x, 0.0f);
    slider.SliderSetValue(255);
    EXPECT_EQ(slider.SliderGetThumbMax(ratio).x, 1.0f);
    slider.SliderSetValue(300);
    EXPECT_EQ(slider.SliderGetValue(), 255);
    slider.GetLook().progressType = 1;
    EXPECT_NEAR(slider.SliderGetThumbMin(ratio).x, 0.0f, 1e-6f);
    slider.GetLook().progressType = 2;
    EXPECT_NEAR(slider.SliderGetThumbMax(ratio).y, 1.0f, 1e-6f);
    EXPECT_NEAR(slider.SliderGetThumbMin(ratio).y, 1.0f - 1.0f / ratio, 1e-5f);

    // An empty range keeps the thumb at the start; a slider of no size has none.
    slider.GetLook().progressType = 0;
    slider.SliderSetRange(10, 10);
    EXPECT_EQ(slider.SliderGetValue(), 255);
    EXPECT_EQ(slider.SliderGetThumbMin(ratio).x, 0.0f);
    slider.SetSize({0, 0});
    const float none = slider.SliderGetThumbRatio(0.75f);
    EXPECT_EQ(slider.SliderGetThumbMax(none).x - slider.SliderGetThumbMin(none).x, 0.0f);
}

} // namespace
} // namespace Corvane::Testing
