#include "EngineCore/LowLevel/Input/INPDevice.h"

#include "EngineCore/LowLevel/Platform/Platform.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kEventQueueCapacity = 64;
constexpr float kVibrationThreshold = 0.5f; // the motor is either on or off

} // namespace

INPDevice::INPDevice()
{
    m_initialized = m_mouseEvents.Create(kEventQueueCapacity) && m_keyboardEvents.Create(kEventQueueCapacity);
}

void INPDevice::Update()
{
    if (std::exchange(m_vibrationChanged, false) && std::fabs(m_vibration) > kVibrationThreshold)
        Platform::Vibrate();
    m_wheelDelta = 0.0f;
    DrainMouseEvents();
    m_keysChanged.SetAll(false);
}

// One button changes per frame, so that a press and its release are both seen.
void INPDevice::DrainMouseEvents()
{
    while (!m_mouseEvents.IsEmpty()) {
        const MouseEvent event = *m_mouseEvents.GetAt(0);
        m_mouseEvents.PopFirst();
        switch (event.kind) {
        case MouseEvent::Kind::Move: m_mouse.position = event.value; break;
        case MouseEvent::Kind::Wheel: m_wheelDelta = event.value.y; break;
        case MouseEvent::Kind::ButtonDown: return m_mouse.buttons.Set(event.button, true);
        case MouseEvent::Kind::ButtonUp: return m_mouse.buttons.Set(event.button, false);
        }
    }
}

Vector2 INPDevice::Rotate(Vector2 position) const
{
    switch (m_screenRotation) {
    case 90: return {-position.y, position.x};
    case -90: return {position.y, -position.x};
    case 180: return {-position.x, -position.y};
    default: return position;
    }
}

void INPDevice::SetTouch(uint32_t index, TouchPhase phase, uint8_t tapCount, Vector2 position)
{
    if (index < kTouchCount)
        m_touches[index] = {tapCount, phase, Rotate(position)};
}

void INPDevice::SetAcceleration(const Vector3& acceleration)
{
    const Vector2 turned = Rotate({acceleration.x, acceleration.y});
    m_acceleration = {turned.x, turned.y, acceleration.z};
}

void INPDevice::PushMouseMove(Vector2 position)
{
    if (m_mouseEvents.PushBack({MouseEvent::Kind::Move, 0, Rotate(position)}))
        m_mouseInsideView = std::fabs(position.x) <= 1.0f && std::fabs(position.y) <= 1.0f;
}

void INPDevice::PushMouseButtonEvent(uint8_t button, bool down)
{
    m_mouseEvents.PushBack({down ? MouseEvent::Kind::ButtonDown : MouseEvent::Kind::ButtonUp, button, {}});
}

void INPDevice::PushMouseWheel(float delta)
{
    m_mouseEvents.PushBack({MouseEvent::Kind::Wheel, 0, {0.0f, delta}});
}

std::optional<INPDevice::KeyboardEvent> INPDevice::PopKeyboardEvent()
{
    if (!m_keyboardEventsEnabled || m_keyboardEvents.IsEmpty())
        return std::nullopt;
    const KeyboardEvent event = *m_keyboardEvents.GetAt(0);
    if (m_keysChanged.Get(event.key))
        return std::nullopt;
    m_keysDown.Set(event.key, event.down);
    m_keysChanged.Set(event.key, true);
    m_keyboardEvents.PopFirst();
    return event;
}

void INPDevice::SetJoypadVibrationsMagnitude(uint32_t joypad, float magnitude)
{
    if (joypad == 0 && std::exchange(m_vibration, magnitude) != magnitude)
        m_vibrationChanged = true;
}

} // namespace Corvane::EngineCore
