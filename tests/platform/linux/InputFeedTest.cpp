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

TEST_F(InputFeedTest, AKeyCarriesTheFirstCharacterThatItTyped)
{
    const auto keyEvents = [&] {
        std::vector<std::tuple<int, int, bool>> events;
        for (const INPDevice::KeyboardEvent& event : GetPlayer().GetHUDTree()->GetInput().keyboardEvents)
            events.emplace_back(uint16_t(event.character), event.key, event.down);
        return events;
    };
    feed.SetKey(4, true);
    feed.TypeText("\xC3\xA9t\xC3\xA9");
    feed.SetKey(4, false);
    feed.SetKey(35, true);
    Step();
    EXPECT_THAT(keyEvents(), ElementsAre(std::tuple(0xE9, 4, true)));
    Step();
    EXPECT_THAT(keyEvents(), ElementsAre(std::tuple(0, 4, false), std::tuple(0, 35, true)));
}

TEST_F(InputFeedTest, TypedTextReachesTheFocusedEditBox)
{
    HUDTree& tree = *GetPlayer().GetHUDTree();
    HUDElement& edit = *tree.CreateComponent(HUDElementKind::Edit);
    edit.SetSize({1, 1});
    edit.EditSetTextEncoding(1);
    ASSERT_TRUE(tree.SetFocus(&edit));
    for (const char* text : {"\xC3\xA9", "t", "\xC3\xA9"}) {
        feed.SetKey(4, true);
        feed.TypeText(text);
        feed.SetKey(4, false);
        Step();
        Step();
    }
    EXPECT_EQ(edit.GetText(), "\xC3\xA9t\xC3\xA9");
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
