// The state of touches, mouse, keyboard and joypads, whatever the host. The client feeds it between frames, the game
// updates it once a frame, and the HUD and scripts read it. Owned by the kernel; main thread only.
//
// Positions run from -1 to 1 with y up, and are turned by the screen's rotation as they come in.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/BitField.h"
#include "EngineCore/LowLevel/Core/Containers/Queue.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

#include <optional>

namespace Corvane::EngineCore {

enum class TouchPhase : uint8_t { None, Began, Moved, Stationary, Ended, Cancelled };

class INPDevice {
public:
    static constexpr uint32_t kTouchCount = 8;
    static constexpr uint32_t kJoypadCount = 4;

    struct Touch {
        uint8_t tapCount = 0;
        TouchPhase phase = TouchPhase::None;
        Vector2 position;
    };

    struct KeyboardEvent {
        int16_t character = 0;
        uint8_t key = 0;
        bool down = false;
    };

    INPDevice();

    void Update();
    bool IsInitialized() const { return m_initialized; }
    bool NeedsReset() const { return m_needsReset; }
    void SetNeedsReset(bool needsReset) { m_needsReset = needsReset; }
    void SetScreenRotation(int16_t degrees) { m_screenRotation = degrees; }

    // Touches and tilt
    bool IsMultiTouchEnabled() const { return m_multiTouchEnabled; }
    void EnableMultiTouch(bool enabled) { m_multiTouchEnabled = enabled; }
    void SetTouch(uint32_t index, TouchPhase phase, uint8_t tapCount, Vector2 position);
    const std::array<Touch, kTouchCount>& GetTouches() const { return m_touches; }
    void SetAcceleration(const Vector3& acceleration);
    const Vector3& GetAcceleration() const { return m_acceleration; }

    // The mouse. An event that finds the queue full is lost.
    void EnableMouse() { m_mousePresent = m_mouseInsideView = true; }
    bool IsMousePresent() const { return m_mousePresent; }
    void PushMouseMove(Vector2 position);
    void PushMouseButtonEvent(uint8_t button, bool down);
    void PushMouseWheel(float delta);
    void SetMousePosition(Vector2 position) { m_mouse.position = position; }
    bool IsMouseButtonInputActive() const { return m_virtualMouseEnabled || m_mouseInsideView; }
    Vector2 GetMousePosition() const { return GetActiveMouse().position; }
    bool IsMouseButtonDown(uint32_t button) const { return GetActiveMouse().buttons.Get(button); }
    bool GetMouseWheelUp() const { return m_wheelDelta > 0.0f; }
    bool GetMouseWheelDown() const { return m_wheelDelta < 0.0f; }

    // A mouse that scripts drive, in place of the real one.
    bool IsVirtualMouseEnabled() const { return m_virtualMouseEnabled; }
    void EnableVirtualMouse() { m_virtualMouseEnabled = true; }
    void DisableVirtualMouse() { m_virtualMouseEnabled = false; }
    void SetVirtualMousePosition(float x, float y) { m_virtualMouse.position = {x, y}; }
    void SetVirtualMouseButtonDown(uint32_t button, bool down) { m_virtualMouse.buttons.Set(button, down); }

    // The keyboard
    void EnableKeyboard() { m_keyboardPresent = true; }
    void EnableKeyboardEvents(bool enabled) { m_keyboardEventsEnabled = enabled; }
    bool IsKeyboardPresent() const { return m_keyboardPresent; }
    bool IsKeyboardActive() const { return m_keyboardEventsEnabled; }
    bool IsKeyDown(uint32_t key) const { return m_keyboardPresent && m_keysDown.Get(key); }
    void PushKeyboardEvent(const KeyboardEvent& event) { m_keyboardEvents.PushBack(event); }
    // A key changes at most once a frame; its next event, and all behind that, wait for the next.
    std::optional<KeyboardEvent> PopKeyboardEvent();

    // Joypads. The only one is the device itself, which tilts and vibrates and has no buttons, sticks or pointer.
    void EnableJoypad() { m_joypadPresent = true; }
    bool IsJoypadPresent() const { return m_joypadPresent; }
    bool IsJoypadButtonDown(uint32_t /*joypad*/, uint32_t /*button*/) const { return false; }
    Vector2 GetJoypadStick(uint32_t /*joypad*/, uint32_t /*stick*/) const { return {}; }
    Vector3 GetJoypadIRPoint(uint32_t /*joypad*/, uint32_t /*point*/) const { return -Vector3::UnitZ(); }
    Vector3 GetJoypadMotion(uint32_t joypad, uint32_t sensor) const
    {
        return joypad == 0 && sensor == 0 ? m_acceleration : Vector3::UnitZ();
    }
    void SetJoypadVibrationsMagnitude(uint32_t joypad, float magnitude);

private:
    struct Mouse {
        Vector2 position;
        BitField8 buttons;
    };

    struct MouseEvent {
        enum class Kind : uint8_t { Move, ButtonDown, ButtonUp, Wheel };

        Kind kind = Kind::Move;
        uint8_t button = 0;
        Vector2 value; // a position, or the wheel's movement in y
    };

    const Mouse& GetActiveMouse() const { return m_virtualMouseEnabled ? m_virtualMouse : m_mouse; }
    Vector2 Rotate(Vector2 position) const;
    void DrainMouseEvents();

    bool m_initialized = false;
    bool m_needsReset = true;
    bool m_mousePresent = false;
    bool m_mouseInsideView = false;
    bool m_virtualMouseEnabled = false;
    bool m_keyboardPresent = false;
    bool m_keyboardEventsEnabled = false;
    bool m_joypadPresent = false;
    bool m_multiTouchEnabled = false;
    int16_t m_screenRotation = 0;

    std::array<Touch, kTouchCount> m_touches;
    Vector3 m_acceleration;
    float m_vibration = 0.0f;
    bool m_vibrationChanged = false;

    Mouse m_mouse;
    Mouse m_virtualMouse;
    float m_wheelDelta = 0.0f; // in this frame
    Queue<MouseEvent> m_mouseEvents;

    BitField256 m_keysDown;
    BitField256 m_keysChanged;
    Queue<KeyboardEvent> m_keyboardEvents;
};

} // namespace Corvane::EngineCore
