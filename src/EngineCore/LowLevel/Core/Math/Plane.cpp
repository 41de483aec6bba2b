#include "EngineCore/LowLevel/Core/Math/Plane.h"

namespace Corvane::EngineCore {

void Plane::Set(const Vector3& direction, float offset)
{
    const float sqrLength = direction.SqrLength();
    const float factor = Math::IsNearZero(sqrLength - 1.0f) ? 1.0f : Math::RSqrt(sqrLength);
    normal = direction * factor;
    d = offset * factor;
}

void Plane::Set(const Vector3& direction, const Vector3& point)
{
    normal = direction.Normalized();
    d = -normal.DotProduct(point);
}

bool Plane::ComputeIntersectionPoint(const Plane& second, const Plane& third, Vector3& point) const
{
    const Vector3 edge = second.normal.CrossProduct(third.normal);
    const float volume = normal.DotProduct(edge);
    if (Math::IsNearZero(volume))
        return false;
    point = (edge * d + third.normal.CrossProduct(normal) * second.d + normal.CrossProduct(second.normal) * third.d) /
            -volume;
    return true;
}

} // namespace Corvane::EngineCore
