#include "platform/linux/InputFeed.h"

#include "EngineCore/LowLevel/Core/Text/Unicode.h"

#include <algorithm>
#include <cmath>

namespace Corvane::Linux {

using namespace ClientCore;
using Phase = TouchSlot::Phase;

namespace {

constexpr float kFullTilt = 0.5f; // in units of gravity, so 30 degrees

// Letters, digits, space and the punctuation codes. The others may not carry what an input method types after them.
bool MayType(uint8_t key)
{
    return key <= 25 || key == 36 || (key >= 56 && key <= 75) || (key >= 77 && key <= 111) || key == 114;
}

} // namespace

void InputFeed::SetMouseButton(bool down, Point position)
{
    MoveMouse(position);
    FlushMouseMove();
    down ? ClientEngine_OnMouseButtonDown() : ClientEngine_OnMouseButtonUp();
}

void InputFeed::FlushMouseMove()
{
    if (const std::optional<Point> position = std::exchange(m_mouseMove, std::nullopt))
        ClientEngine_OnMouseMove(position->x, position->y);
}

void InputFeed::TurnWheel(float step)
{
    FlushMouseMove();
    ClientEngine_OnMouseWheel(step);
}

void InputFeed::SetKey(uint8_t key, bool down)
{
    FlushKeyPress();
    if (down && MayType(key))
        m_pressedKey = key;
    else
        ClientEngine_OnKeyboardKey(key, down, 0);
}

void InputFeed::TypeText(const char* utf8)
{
    bool textKeyDown = false;
    while (*utf8) {
        uint32_t character = 0;
        const uint32_t count = EngineCore::Unicode::DecodeUTF8(utf8, character);
        utf8 += std::max(count, 1u);
        if (character == 0 || character > 0xFFFF)
            continue;
        if (m_pressedKey) {
            FlushKeyPress(uint16_t(character));
        } else {
            ClientEngine_OnKeyboardKey(kTextKey, true, uint16_t(character));
            textKeyDown = true;
        }
    }
    FlushKeyPress();
    if (textKeyDown)
        ClientEngine_OnKeyboardKey(kTextKey, false, 0);
}

void InputFeed::FlushKeyPress(uint16_t character)
{
    if (const std::optional<uint8_t> key = std::exchange(m_pressedKey, std::nullopt))
        ClientEngine_OnKeyboardKey(*key, true, character);
}

InputFeed::Touch* InputFeed::FindTouch(int64_t id)
{
    const auto slot = std::ranges::find_if(
        m_touches, [&](const std::optional<Touch>& touch) { return touch && touch->id == id && !touch->lifted; });
    return slot != m_touches.end() ? &**slot : nullptr;
}

void InputFeed::BeginTouch(int64_t id, Point position, uint8_t tapCount)
{
    const auto slot = std::ranges::find(m_touches, false, &std::optional<Touch>::has_value);
    if (slot != m_touches.end() && !FindTouch(id))
        *slot = {id, position, tapCount};
}

void InputFeed::MoveTouch(int64_t id, Point position)
{
    if (Touch* touch = FindTouch(id))
        touch->position = position;
}

void InputFeed::EndTouch(int64_t id, Point position)
{
    if (Touch* touch = FindTouch(id)) {
        touch->position = position;
        touch->lifted = true;
    }
}

// A slot takes one step a frame, so that a tap shorter than a frame is still seen to begin and to end.
void InputFeed::FlushTouches()
{
    for (size_t slot = 0; slot < m_touches.size(); ++slot) {
        std::optional<Touch>& touch = m_touches[slot];
        TouchSlot& reported = m_reported[slot];
        if (!touch) {
            reported = {};
            continue;
        }
        Phase phase = touch->position == Point{reported.x, reported.y} ? Phase::Stationary : Phase::Moved;
        if (reported.phase == Phase::None || reported.phase == Phase::Ended)
            phase = Phase::Began;
        else if (touch->lifted)
            phase = Phase::Ended;

        reported = {phase, phase == Phase::Ended ? uint8_t(0) : touch->tapCount, touch->position.x, touch->position.y};
        if (phase == Phase::Ended)
            touch.reset();
    }
    if (ClientEngine_IsMultiTouchEnabled())
        ClientEngine_OnMultiTouch(m_reported);
}

void InputFeed::Flush()
{
    FlushKeyPress();
    FlushMouseMove();
    FlushTouches();
    const float x = m_tilt.x * kFullTilt;
    const float y = m_tilt.y * kFullTilt;
    ClientEngine_OnAcceleration(x, y, -std::sqrt(1.0f - x * x - y * y));
}

} // namespace Corvane::Linux
