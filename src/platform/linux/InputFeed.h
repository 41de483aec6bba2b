// Gathers what the user does between two frames, and hands it to the client as a touch screen would.
// Positions run from -1 to 1, with y up.
#pragma once

#include "ClientCore/Engine/ClientInterface.h"

#include <optional>

namespace Corvane::Linux {

class InputFeed {
public:
    struct Point {
        float x = 0.0f;
        float y = 0.0f;

        bool operator==(const Point&) const = default;
    };

    // The mouse is a touch of its own under this identifier, while its button is down.
    static constexpr int64_t kMouseTouch = -1;

    void MoveMouse(Point position) { m_mouseMove = position; }
    void SetMouseButton(bool down, Point position);

    // A touch that finds all slots taken is ignored.
    void BeginTouch(int64_t id, Point position, uint8_t tapCount);
    void MoveTouch(int64_t id, Point position);
    void EndTouch(int64_t id, Point position);

    // A positive step turns the wheel away from the user.
    void TurnWheel(float step);

    // Key codes are the input package's. A press of a key that is down already repeats it: the device keeps it down,
    // and only an edit box takes it again. The text that a key typed follows its press, and its first character
    // rides on it.
    void SetKey(uint8_t key, bool down);
    // A key without a code. What it types comes on its own.
    void PressUncodedKey() { FlushKeyPress(); }
    // The characters that no press carries, from an input method or a key without a code, come on this key, which
    // no key of the keyboard has: it goes down with the first, again with each further one, and up after the last.
    // The client takes 16-bit characters; others are dropped.
    static constexpr uint8_t kTextKey = 255;
    void TypeText(const char* utf8);

    // From -1 to 1: how far the device's right and top edges are lowered. At rest it lies on its back.
    void SetTilt(Point tilt) { m_tilt = tilt; }

    // Once before each frame.
    void Flush();

private:
    struct Touch {
        int64_t id = 0;
        Point position;
        uint8_t tapCount = 0;
        bool lifted = false;
    };

    Touch* FindTouch(int64_t id);
    void FlushMouseMove();
    void FlushKeyPress(uint16_t character = 0);
    void FlushTouches();

    std::optional<Point> m_mouseMove; // only the last, or the client's queue would overflow
    std::array<std::optional<Touch>, std::tuple_size_v<ClientCore::TouchSlots>> m_touches;
    ClientCore::TouchSlots m_reported;
    std::optional<uint8_t> m_pressedKey; // a key that may type, until its text comes or the next event
    Point m_tilt;
};

} // namespace Corvane::Linux
