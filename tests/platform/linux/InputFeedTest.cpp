#include "platform/linux/InputFeed.h"

#include "ClientCore/ClientFixture.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"

namespace Corvane::Testing {
namespace {

using enum TouchPhase;
using testing::ElementsAre;

class InputFeedTest : public ClientFixture {
protected:
    InputFeedTest() { Play(); }

    INPDevice& Device() const { return *kernel.GetINPDevice(); }
    void Step()
    {
        feed.Flush();
        RunFrames(1);
    }
    std::vector<TouchPhase> StepPhases()
    {
        Step();
        return {Device().GetTouches()[0].phase, Device().GetTouches()[1].phase};
    }

    Linux::InputFeed feed;
};

TEST_F(InputFeedTest, AFloodOfMovesDoesNotSwallowTheRelease)
{
    feed.SetMouseButton(true, {});
    for (int i = 0; i < 500; ++i)
        feed.MoveMouse({float(i) / 1000, 0});
    feed.SetMouseButton(false, {0.5f, -0.25f});
    Step();
    EXPECT_TRUE(Device().IsMouseButtonDown(0));
    Step();
    EXPECT_FALSE(Device().IsMouseButtonDown(0));
    EXPECT_EQ(Device().GetMousePosition(), Vector2(0.5f, -0.25f));
}

TEST_F(InputFeedTest, TouchesKeepTheirSlotsAndPassThroughEveryPhase)
{
    Device().EnableMultiTouch(true);
    feed.BeginTouch(70, {}, 1);
    feed.EndTouch(70, {});
    feed.BeginTouch(80, {}, 2);
    EXPECT_EQ(StepPhases(), std::vector({Began, Began}));
    EXPECT_EQ(Device().GetTouches()[1].tapCount, 2);
    EXPECT_EQ(StepPhases(), std::vector({Ended, Stationary}));
    feed.MoveTouch(80, {1, 1});
    EXPECT_EQ(StepPhases(), std::vector({None, Moved}));

    for (int id = 0; id < 6; ++id)
        feed.BeginTouch(id, {}, 1);
    feed.EndTouch(80, {1, 1});
    EXPECT_EQ(StepPhases(), std::vector({Began, Ended}));
    EXPECT_EQ(Device().GetTouches()[5].phase, None);
}

TEST_F(InputFeedTest, APressCarriesItsFirstCharacterAndTheTextKeyTheRest)
{
    std::vector<std::tuple<int, int, bool>> events;
    const auto step = [&] {
        Step();
        for (const INPDevice::KeyboardEvent& event : GetPlayer().GetHUDTree()->GetInput().keyboardEvents)
            events.emplace_back(uint16_t(event.character), event.key, event.down);
        events.emplace_back(-1, -1, false);
    };
    constexpr int kText = Linux::InputFeed::kTextKey;
    feed.SetKey(4, true);
    feed.TypeText("\xC3\xA9t\xC3\xA9");
    feed.SetKey(4, false);
    feed.SetKey(35, true);
    // A modifier carries nothing: what an input method types while it is down comes on the text key.
    feed.SetKey(28, true);
    feed.TypeText("\xE2\x82\xAC\xF0\x9F\x98\x80");
    for (int frame = 0; frame < 5; ++frame)
        step();
    const std::tuple<int, int, bool> frameEnd(-1, -1, false);
    EXPECT_THAT(events, ElementsAre(std::tuple(0xE9, 4, true), std::tuple('t', kText, true), frameEnd,
                                    std::tuple(0xE9, kText, true), frameEnd, std::tuple(0, kText, false),
                                    std::tuple(0, 4, false), std::tuple(0, 35, true), std::tuple(0, 28, true), frameEnd,
                                    std::tuple(0x20AC, kText, true), frameEnd, std::tuple(0, kText, false), frameEnd));
}

// What each key below types, and what a person holding Backspace deletes, in either kind of edit box.
TEST_F(InputFeedTest, TypedTextAndRepeatsReachTheFocusedEditBox)
{
    for (const auto& [encoding, expected] :
         {std::pair(1, "\xC3\xA9\xE6\x97\xA5\xE6\x9C\xAC<a\xE2\x82\xAC"), std::pair(0, "ea")}) {
        SCOPED_TRACE(encoding);
        HUDTree& tree = *GetPlayer().GetHUDTree();
        HUDElement& edit = *tree.CreateComponent(HUDElementKind::Edit);
        edit.SetSize({1, 1});
        edit.EditSetTextEncoding(uint8_t(encoding));
        ASSERT_TRUE(tree.SetFocus(&edit));
        const auto type = [&](std::optional<uint8_t> key, const char* text) {
            key ? feed.SetKey(*key, true) : feed.PressUncodedKey();
            feed.TypeText(text);
        };
        type(4, "\xC3\xA9"); // a key of the layout
        feed.SetKey(4, false);
        type(std::nullopt, "\xE6\x97\xA5\xE6\x9C\xAC"); // an input method, with a key that has no code
        type(std::nullopt, "<");
        for (int repeat = 0; repeat < 3; ++repeat)
            type(0, "a");
        feed.SetKey(0, false);
        for (int repeat = 0; repeat < 2; ++repeat)
            feed.SetKey(76, true);
        feed.SetKey(76, false);
        feed.SetKey(28, true);
        feed.TypeText("\xE2\x82\xAC");
        feed.SetKey(28, false);
        for (int frame = 0; frame < 20; ++frame)
            Step();
        EXPECT_STREQ(edit.GetText().CStr(), expected);
        tree.DestroyComponent(&edit);
    }
}

// Scripts see a key go down once however long it is held, and what no key typed as the text key.
TEST_F(InputFeedTest, ScriptsGetOnePressForAHeldKey)
{
    Play(MainModel()
             .Handler("onKeyboardKeyDown(key)", "log.message('down ', key)")
             .Handler("onKeyboardKeyUp(key)", "log.message('up ', key)"));
    for (int repeat = 0; repeat < 3; ++repeat) {
        feed.SetKey(0, true);
        feed.TypeText("a");
        Step();
    }
    feed.SetKey(0, false);
    feed.TypeText("\xC3\xA9\xC3\xA9");
    for (int frame = 0; frame < 4; ++frame)
        Step();
    const std::vector<std::string> lines = log.Messages();
    std::vector<std::string> keys;
    std::ranges::copy_if(lines, std::back_inserter(keys),
                         [](const std::string& line) { return line.starts_with("down") || line.starts_with("up"); });
    EXPECT_THAT(keys, ElementsAre("down 0", "up 0", "down 255", "up 255"));
}

TEST_F(InputFeedTest, TiltTurnsGravityWithoutChangingIt)
{
    feed.SetTilt({1, -1});
    Step();
    const Vector3 gravity = Device().GetAcceleration();
    EXPECT_TRUE(gravity.x > 0 && gravity.y < 0 && gravity.z < 0);
    EXPECT_NEAR(std::hypot(gravity.x, gravity.y, gravity.z), 1.0f, 1e-6f);
}

} // namespace
} // namespace Corvane::Testing
