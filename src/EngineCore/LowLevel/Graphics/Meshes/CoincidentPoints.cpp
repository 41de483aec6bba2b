#include "EngineCore/LowLevel/Graphics/Meshes/CoincidentPoints.h"

namespace Corvane::EngineCore {

// In double precision, so that rounding cannot push a neighbour out of the window on a large mesh.
double CoincidentPoints::DistanceOf(const Vector3& point) const
{
    const double x = double(point.x) - m_corner.x;
    const double y = double(point.y) - m_corner.y;
    const double z = double(point.z) - m_corner.z;
    return std::sqrt(x * x + y * y + z * z);
}

void CoincidentPoints::Add(uint32_t index, const Vector3& point)
{
    // A point that is not finite equals no other, and could not be sorted.
    if (const double distance = DistanceOf(point); std::isfinite(distance))
        m_entries.Add({distance, point, index});
}

void CoincidentPoints::Sort()
{
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.distance != b.distance ? a.distance < b.distance : a.index < b.index;
    });
}

std::span<const uint32_t> CoincidentPoints::Find(const Vector3& point)
{
    // Points within the tolerance on every axis are less than twice the tolerance apart.
    const double window = 2.0 * m_tolerance;
    const double distance = DistanceOf(point);

    m_found.RemoveAll();
    const Entry* entry = std::partition_point(m_entries.begin(), m_entries.end(),
                                              [&](const Entry& other) { return other.distance < distance - window; });
    for (const Entry* end = m_entries.end(); entry != end && entry->distance <= distance + window; ++entry) {
        if (entry->point.IsEqualTo(point, m_tolerance))
            m_found.Add(entry->index);
    }
    std::sort(m_found.begin(), m_found.end());
    return m_found;
}

} // namespace Corvane::EngineCore
