#include "EngineCore/LowLevel/Input/INPDevice.h"

#include <gmock/gmock.h>

namespace Corvane::EngineCore {
namespace {

using testing::FieldsAre;

TEST(INPDeviceTest, TouchesAndTiltTurnWithTheScreen)
{
    const std::pair<int16_t, Vector2> cases[] = {
        {0, {0.5f, 0.2f}}, {90, {-0.2f, 0.5f}}, {-90, {0.2f, -0.5f}}, {180, {-0.5f, -0.2f}}};
    for (const auto& [degrees, turned] : cases) {
        INPDevice input;
        input.SetScreenRotation(degrees);
        input.SetTouch(4, TouchPhase::Began, 2, {0.5f, 0.2f});
        input.SetTouch(INPDevice::kTouchCount, TouchPhase::Moved, 1, {});
        input.SetAcceleration({0.5f, 0.2f, -1});
        EXPECT_THAT(input.GetTouches()[4], FieldsAre(2, TouchPhase::Began, FieldsAre(turned.x, turned.y)));
        EXPECT_THAT(input.GetJoypadMotion(0, 0), FieldsAre(turned.x, turned.y, -1));
    }
}

TEST(INPDeviceTest, AQuickClickIsSeenInTwoFramesAndHoldsUpLaterMoves)
{
    INPDevice input;
    input.PushMouseMove({0.25f, 0});
    input.PushMouseButtonEvent(1, true);
    input.PushMouseButtonEvent(1, false);
    input.PushMouseMove({0.5f, 0});
    for (const auto& [down, x] : {std::pair(true, 0.25f), {false, 0.25f}, {false, 0.5f}}) {
        input.Update();
        EXPECT_EQ(input.IsMouseButtonDown(1), down);
        EXPECT_EQ(input.GetMousePosition().x, x);
    }
}

TEST(INPDeviceTest, AFullQueueDropsTheMoveAndTheVirtualMouseHidesTheRealOne)
{
    INPDevice input;
    for (int i = 0; i < 64; ++i)
        input.PushMouseMove({1.25f, 0});
    input.PushMouseMove({0, 0});
    input.Update();
    input.SetVirtualMousePosition(-0.5f, 0);
    input.SetVirtualMouseButtonDown(0, true);
    input.SetVirtualMouseButtonDown(200, true);

    const auto state = [&] {
        return std::tuple(input.GetMousePosition().x, input.IsMouseButtonInputActive(), input.IsMouseButtonDown(0));
    };
    EXPECT_THAT(state(), FieldsAre(1.25f, false, false));
    input.EnableVirtualMouse();
    EXPECT_THAT(state(), FieldsAre(-0.5f, true, true));
    EXPECT_FALSE(input.IsMouseButtonDown(200));
}

TEST(INPDeviceTest, AKeyChangesOnceAFrame)
{
    INPDevice input;
    input.EnableKeyboard();
    input.PushKeyboardEvent({'a', 200, true});
    input.PushKeyboardEvent({'a', 200, false});
    EXPECT_FALSE(input.PopKeyboardEvent());

    input.EnableKeyboardEvents(true);
    EXPECT_TRUE(input.PopKeyboardEvent());
    EXPECT_FALSE(input.PopKeyboardEvent());
    EXPECT_TRUE(input.IsKeyDown(200));
    input.Update();
    EXPECT_THAT(input.PopKeyboardEvent(), testing::Optional(FieldsAre('a', 200, false)));
    EXPECT_FALSE(input.IsKeyDown(200));
}

} // namespace
} // namespace Corvane::EngineCore
