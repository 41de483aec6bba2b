// One frame of input as the HUD and the scripts see it: the input device's state copied once a frame, with what
// changed since the frame before. Held by a HUD tree; main thread only.
//
// Positions run from -1 to 1 with y up, in the HUD's frame.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"

namespace Corvane::EngineCore {

struct HUDInputSnapshot {
    static constexpr uint32_t kMouseButtonCount = 8;
    static constexpr uint32_t kKeyCount = 256;
    static constexpr uint32_t kJoypadButtonCount = 17;
    static constexpr uint32_t kIRPointCount = 4;

    struct Joypad {
        std::array<Vector2, 2> sticks;
        std::array<Vector2, 2> previousSticks;
        std::array<Vector3, 2> motions = {Vector3::UnitZ(), Vector3::UnitZ()};
        std::array<Vector3, 2> previousMotions = {Vector3::UnitZ(), Vector3::UnitZ()};
        std::array<Vector3, kIRPointCount> irPoints = {-Vector3::UnitZ(), -Vector3::UnitZ(), -Vector3::UnitZ(),
                                                       -Vector3::UnitZ()};
        std::array<Vector3, kIRPointCount> previousIRPoints = irPoints;
        uint32_t buttons = 0; // bit i = button i
        uint32_t previousButtons = 0;

        // Between the two frames before this one: the events that they give carry this frame's values.
        std::array<bool, 2> stickChanged = {};
        std::array<bool, 2> motionChanged = {};
        bool irChanged = false;

        bool IsButtonPressed(uint32_t button) const { return (buttons & ~previousButtons) >> button & 1; }
        bool IsButtonReleased(uint32_t button) const { return (previousButtons & ~buttons) >> button & 1; }
    };

    // Copies the device's state. Every flag of the frame is cleared first, so that a source turned off sends nothing.
    void Take(INPDevice& device);

    bool IsButtonPressed(uint32_t button) const { return buttonsPressed >> button & 1; }
    bool IsButtonReleased(uint32_t button) const { return buttonsReleased >> button & 1; }
    bool IsButtonDown(uint32_t button) const { return buttonsDown >> button & 1; }

    bool keyboardPresent = false;
    bool mousePresent = false;
    bool joypadsPresent = false;

    bool keyboardEventsActive = false; // then the events, and not the keys' state, say what is typed
    BitField256 keysDown;
    BitField256 keysPressed;
    BitField256 keysReleased;
    Array<INPDevice::KeyboardEvent> keyboardEvents; // this frame's, in order

    Vector2 cursor;
    Vector2 previousCursor;
    bool cursorMoved = false;
    bool cursorSetByScript = false; // the next move is the script's, and is not reported
    int8_t wheelStep = 0;
    uint8_t buttonsDown = 0; // bit i = mouse button i
    uint8_t buttonsPressed = 0;
    uint8_t buttonsReleased = 0;
    std::array<Vector2, kMouseButtonCount> pressPositions;
    bool mouseButtonInputActive = false;

    std::array<Joypad, INPDevice::kJoypadCount> joypads;

    std::array<INPDevice::Touch, INPDevice::kTouchCount> touches;
    std::array<INPDevice::Touch, INPDevice::kTouchCount> previousTouches;
    bool touchSequenceBegan = false;
    bool touchesChanged = false;
    bool touchSequenceEnded = false;

    // Through the current user's camera, 100 units long. All zeros until a camera has been seen.
    Ray3 cursorRay;

private:
    void TakeKeyboard(INPDevice& device);
    void TakeMouse(const INPDevice& device);
    void TakeJoypads(const INPDevice& device);
    void TakeTouches(const INPDevice& device);
};

} // namespace Corvane::EngineCore
