// Finds the points that share a place without comparing every pair. The points are sorted by their distance from one
// corner of their box; points that are close to each other are then close in that order too.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

class CoincidentPoints {
public:
    // Two points share a place when each coordinate differs by less than the tolerance.
    CoincidentPoints(const Vector3& corner, float tolerance) : m_corner(corner), m_tolerance(tolerance) {}

    // `pointAt` gives the point of an index. False when memory runs out.
    template <class PointAt>
    bool Build(uint32_t count, PointAt pointAt)
    {
        if (!m_entries.Reserve(count) || !m_found.Reserve(count))
            return false;
        for (uint32_t index = 0; index < count; ++index)
            Add(index, pointAt(index));
        Sort();
        return true;
    }

    // The indices of the points at that place, ascending. Valid until the next call.
    std::span<const uint32_t> Find(const Vector3& point);

private:
    struct Entry {
        double distance;
        Vector3 point;
        uint32_t index;
    };

    double DistanceOf(const Vector3& point) const;
    void Add(uint32_t index, const Vector3& point);
    void Sort();

    Array<Entry> m_entries;
    Array<uint32_t> m_found;
    Vector3 m_corner;
    float m_tolerance;
};

} // namespace Corvane::EngineCore
