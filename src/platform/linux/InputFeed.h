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
    void FlushTouches();

    std::optional<Point> m_mouseMove; // only the last, or the client's queue would overflow
    std::array<std::optional<Touch>, std::tuple_size_v<ClientCore::TouchSlots>> m_touches;
    ClientCore::TouchSlots m_reported;
    Point m_tilt;
};

} // namespace Corvane::Linux
