// Finds the sensors that touch, and tells from one frame to the next which contacts begin, last and end.
// Each scene has its own. It knows objects by identifier only, so they may leave at any time. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"

#include <compare>

namespace Corvane::EngineCore {

class Object;
class Scene;

class SensorContacts {
public:
    struct Side {
        uint32_t objectID;
        uint8_t sensorID;

        // Objects from the file before run-time ones, then by sensor, then by object. Events come in this order.
        uint64_t GetSortKey() const;
        bool operator==(const Side&) const = default;
        std::strong_ordering operator<=>(const Side& other) const { return GetSortKey() <=> other.GetSortKey(); }
    };

    struct Contact {
        Side first; // the object with the lower identifier
        Side second;

        auto operator<=>(const Contact&) const = default;
    };

    enum class Phase : uint8_t { Begin, Continue, End };

    struct Event {
        Contact contact;
        Phase phase;
    };

    // The objects whose sensors take part in the next update.
    void RemoveActiveObjects() { m_activeIDs.RemoveAll(); }
    void AddActiveObject(uint32_t id) { m_activeIDs.Add(id); }

    // The events last until the next call.
    std::span<const Event> Update(const Scene& scene);

private:
    // The distances from the world's origin between which an object's bounding sphere lies.
    struct Shell {
        float inner;
        float outer;
        Box box;
        const Object* object;
        bool hasListener; // two objects without AI are never tested
    };

    void SortByDistance(const Scene& scene);
    void FindContacts(const Scene& scene);
    void AddContacts(const Object& a, const Object& b);
    void CompareWithPreviousFrame();

    Array<uint32_t> m_activeIDs;
    Array<Shell> m_shells;
    Array<Contact> m_contacts; // sorted, as are those of the frame before
    Array<Contact> m_previousContacts;
    Array<Event> m_events;
};

} // namespace Corvane::EngineCore
