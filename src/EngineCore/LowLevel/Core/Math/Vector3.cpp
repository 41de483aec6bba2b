#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

float Vector3::DistToLine(const Vector3& a, const Vector3& b) const
{
    const float along = Math::DivideOrZero((*this - a).DotProduct(b - a), a.SqrDistTo(b));
    return DistTo(Math::Lerp(a, b, along));
}

Vector3 Vector3::RotateAroundVector(const Vector3& axis, float angle) const
{
    const float cosine = std::cos(angle);
    return *this * cosine + axis.CrossProduct(*this) * std::sin(angle) + axis * (DotProduct(axis) * (1.0f - cosine));
}

} // namespace Corvane::EngineCore
