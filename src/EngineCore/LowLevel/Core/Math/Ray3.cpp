#include "EngineCore/LowLevel/Core/Math/Ray3.h"

#include <limits>

namespace Corvane::EngineCore {

namespace {

constexpr float kEndless = std::numeric_limits<float>::max();

// The stretch of a half-line that is left after clipping, in lengths of the segment.
struct Stretch {
    float enter = 0.0f;
    float exit = kEndless;

    // Keeps the t with speed * t >= distance. False when nothing is left.
    bool Clip(float speed, float distance)
    {
        if (speed > 0.0f) {
            if (distance > speed * exit)
                return false;
            if (distance > speed * enter)
                enter = distance / speed;
            return true;
        }
        if (distance > speed * enter)
            return false;
        if (speed < 0.0f && distance > speed * exit)
            exit = distance / speed;
        return true;
    }

    bool IsUnclipped() const { return enter == 0.0f && exit == kEndless; }
};

} // namespace

bool Ray3::Intersect(const Box& box, float& sqrDistance) const
{
    const Vector3 travel = GetDirection() * GetLength();
    const Vector3 start = origin - box.GetCenter();
    const Vector3 half = box.GetSize().Abs() * 0.5f;

    Stretch inside;
    for (size_t axis = 0; axis < 3; ++axis) {
        if (!inside.Clip(travel[axis], -start[axis] - half[axis]) ||
            !inside.Clip(-travel[axis], start[axis] - half[axis]))
            return false;
    }
    if (inside.IsUnclipped())
        return false;

    const float sqrLength = GetSqrLength();
    sqrDistance = sqrLength * inside.enter * inside.enter;
    return sqrDistance <= sqrLength;
}

bool Ray3::Intersect(const Sphere& sphere, float& sqrDistance) const
{
    const Vector3 toCenter = sphere.center - origin;
    const float sqrRadius = sphere.radius * sphere.radius;
    if (toCenter.SqrLength() < sqrRadius) {
        sqrDistance = 0.0f;
        return true;
    }

    const float along = GetDirection().DotProduct(toCenter);
    const float sqrHalfChord = sqrRadius + along * along - toCenter.SqrLength();
    if (along >= 0.0f && sqrHalfChord > 0.0f) {
        const float distance = along - std::sqrt(sqrHalfChord);
        sqrDistance = distance * distance;
        return sqrDistance <= GetSqrLength();
    }
    sqrDistance = kEndless;
    return false;
}

bool Ray3::Intersect(const Plane& plane, float& sqrDistance, bool frontOnly) const
{
    const Vector3 travel = end - origin;
    const float rise = plane.normal.DotProduct(travel);
    if (Math::IsNearZero(rise, Math::kTinyEpsilon) || (frontOnly && rise > Math::kTinyEpsilon))
        return false;

    const float t = -plane.SignedDistanceTo(origin) / rise;
    if (t <= -Math::kTinyEpsilon)
        return false;
    sqrDistance = (travel * t).SqrLength();
    return sqrDistance <= travel.SqrLength();
}

} // namespace Corvane::EngineCore
