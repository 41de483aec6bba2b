#include "EngineCore/HighLevel/HUD/HUDInputSnapshot.h"

namespace Corvane::EngineCore {

namespace {

bool IsTouchPresent(const INPDevice::Touch& touch)
{
    return touch.tapCount != 0 || touch.phase != TouchPhase::None;
}

bool operator==(const INPDevice::Touch& a, const INPDevice::Touch& b)
{
    return a.tapCount == b.tapCount && a.phase == b.phase && a.position == b.position;
}

} // namespace

void HUDInputSnapshot::Take(INPDevice& device)
{
    keysPressed.SetAll(false);
    keysReleased.SetAll(false);
    keyboardEvents.RemoveAll();
    cursorMoved = false;
    wheelStep = 0;
    buttonsPressed = buttonsReleased = 0;
    for (Joypad& joypad : joypads) {
        joypad.stickChanged = {};
        joypad.motionChanged = {};
        joypad.irChanged = false;
        joypad.previousButtons = joypad.buttons;
    }
    touchSequenceBegan = touchesChanged = touchSequenceEnded = false;

    TakeKeyboard(device);
    TakeMouse(device);
    TakeJoypads(device);
    TakeTouches(device);
}

void HUDInputSnapshot::TakeKeyboard(INPDevice& device)
{
    keyboardPresent = device.IsKeyboardPresent();
    if (!keyboardPresent)
        return;
    // The device's key state moves on as its events are taken.
    keyboardEventsActive = device.IsKeyboardActive();
    if (keyboardEventsActive) {
        while (const std::optional<INPDevice::KeyboardEvent> event = device.PopKeyboardEvent())
            keyboardEvents.Add(*event);
    }
    for (uint32_t key = 0; key < kKeyCount; ++key) {
        const bool wasDown = keysDown.Get(key);
        const bool isDown = device.IsKeyDown(key);
        keysPressed.Set(key, isDown && !wasDown);
        keysReleased.Set(key, !isDown && wasDown);
        keysDown.Set(key, isDown);
    }
}

void HUDInputSnapshot::TakeMouse(const INPDevice& device)
{
    mousePresent = device.IsMousePresent() || device.IsVirtualMouseEnabled();
    if (!mousePresent)
        return;
    previousCursor = cursor;
    cursor = device.GetMousePosition();
    cursorMoved = cursor != previousCursor && !cursorSetByScript;
    cursorSetByScript = false;
    wheelStep = device.GetMouseWheelDown() ? -1 : device.GetMouseWheelUp() ? 1 : 0;

    const bool inputActive = device.IsMouseButtonInputActive();
    for (uint32_t button = 0; button < kMouseButtonCount; ++button) {
        const uint8_t bit = uint8_t(1 << button);
        const bool wasDown = (buttonsDown & bit) != 0;
        if ((wasDown || inputActive) && device.IsMouseButtonDown(button)) {
            if (!wasDown) {
                buttonsPressed |= bit;
                pressPositions[button] = cursor;
            }
            buttonsDown |= bit;
        } else {
            if (wasDown)
                buttonsReleased |= bit;
            buttonsDown &= uint8_t(~bit);
        }
    }
}

void HUDInputSnapshot::TakeJoypads(const INPDevice& device)
{
    joypadsPresent = device.IsJoypadPresent();
    if (!joypadsPresent) {
        for (Joypad& joypad : joypads)
            joypad.buttons = joypad.previousButtons;
        return;
    }
    for (uint32_t index = 0; index < joypads.size(); ++index) {
        Joypad& joypad = joypads[index];
        for (uint32_t i = 0; i < 2; ++i) {
            joypad.stickChanged[i] = joypad.sticks[i] != joypad.previousSticks[i];
            joypad.motionChanged[i] = joypad.motions[i] != joypad.previousMotions[i];
        }
        joypad.irChanged = joypad.irPoints != joypad.previousIRPoints;

        joypad.previousSticks = joypad.sticks;
        joypad.previousMotions = joypad.motions;
        joypad.previousIRPoints = joypad.irPoints;
        for (uint32_t i = 0; i < 2; ++i) {
            joypad.sticks[i] = device.GetJoypadStick(index, i);
            joypad.motions[i] = device.GetJoypadMotion(index, i);
        }
        for (uint32_t point = 0; point < kIRPointCount; ++point)
            joypad.irPoints[point] = device.GetJoypadIRPoint(index, point);
        joypad.buttons = 0;
        for (uint32_t button = 0; button < kJoypadButtonCount; ++button)
            joypad.buttons |= uint32_t(device.IsJoypadButtonDown(index, button)) << button;
    }
}

void HUDInputSnapshot::TakeTouches(const INPDevice& device)
{
    if (!device.IsMultiTouchEnabled())
        return;
    touches = device.GetTouches();
    const auto current = std::ranges::count_if(touches, IsTouchPresent);
    const auto previous = std::ranges::count_if(previousTouches, IsTouchPresent);
    touchSequenceBegan = previous == 0 && current > 0;
    touchSequenceEnded = current == 0 && previous > 0;
    touchesChanged = !std::ranges::equal(touches, previousTouches, [](const auto& a, const auto& b) { return a == b; });
    previousTouches = touches;
}

} // namespace Corvane::EngineCore
