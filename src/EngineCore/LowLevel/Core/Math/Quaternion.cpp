#include "EngineCore/LowLevel/Core/Math/Quaternion.h"

namespace Corvane::EngineCore {

namespace {

// Scripts mostly turn about one axis. The sine of a zero keeps its sign.
struct HalfAngle {
    explicit HalfAngle(float angle) : sine(0.5f * angle)
    {
        if (angle != 0.0f) {
            cosine = std::cos(sine);
            sine = std::sin(sine);
        }
    }
    float sine;
    float cosine = 1.0f;
};

} // namespace

Quaternion Quaternion::FromEulerAngles(float angleX, float angleY, float angleZ)
{
    const auto [sx, cx] = HalfAngle(angleX);
    const auto [sy, cy] = HalfAngle(angleY);
    const auto [sz, cz] = HalfAngle(angleZ);
    return {sx * cy * cz + cx * sy * sz, cx * sy * cz + sx * cy * sz, cx * cy * sz - sx * sy * cz,
            cx * cy * cz - sx * sy * sz};
}

Vector3 Quaternion::GetEulerAngles() const
{
    // Half the sine of about 86.4 degrees. Beyond it the X and Y axes are too close to tell their angles apart.
    constexpr float kPole = 0.499f;

    const float halfSineZ = x * y + z * w;
    const float unit = SqrLength();
    if (halfSineZ > kPole * unit)
        return {0.0f, 2.0f * std::atan2(x, w), Math::kHalfPi};
    if (halfSineZ < -kPole * unit)
        return {0.0f, -2.0f * std::atan2(x, w), -Math::kHalfPi};
    return {std::atan2(2.0f * (x * w - y * z), -x * x + y * y - z * z + w * w),
            std::atan2(2.0f * (y * w - x * z), x * x - y * y - z * z + w * w),
            std::asin(Math::DivideOrZero(2.0f * halfSineZ, unit))};
}

Quaternion Quaternion::FromYPR(float yaw, float pitch, float roll)
{
    Quaternion q = FromAxisAngle(Vector3::UnitY(), yaw);
    if (!Math::IsNearZero(pitch))
        q *= FromAxisAngle(Vector3::UnitX(), pitch);
    if (!Math::IsNearZero(roll))
        q *= FromAxisAngle(Vector3::UnitZ(), roll);
    return q;
}

Quaternion Quaternion::FromAxisAngle(const Vector3& axis, float angle)
{
    const float sqrLength = axis.SqrLength();
    if (sqrLength <= Math::kEpsilon)
        return {};
    float sine = std::sin(0.5f * angle);
    if (!Math::IsNearZero(sqrLength - 1.0f))
        sine /= std::sqrt(sqrLength);
    return {axis.x * sine, axis.y * sine, axis.z * sine, std::cos(0.5f * angle)};
}

// One component comes from the diagonal and the others are divided by it, so a large one is chosen.
Quaternion Quaternion::FromAxes(const Vector3& xAxis, const Vector3& yAxis, const Vector3& zAxis)
{
    const float trace = xAxis.x + yAxis.y + zAxis.z;
    if (trace > 0.0f) {
        const float root = std::sqrt(trace + 1.0f);
        const float factor = 0.5f / root;
        return {(zAxis.y - yAxis.z) * factor, (xAxis.z - zAxis.x) * factor, (yAxis.x - xAxis.y) * factor, 0.5f * root};
    }

    const Vector3 m[3] = {xAxis, yAxis, zAxis};
    size_t i = m[1][1] > m[0][0] ? 1 : 0;
    if (m[2][2] > m[i][i])
        i = 2;
    const size_t j = (i + 1) % 3, k = (i + 2) % 3;

    const float root = std::sqrt(m[i][i] - m[j][j] - m[k][k] + 1.0f);
    const float factor = 0.5f / root;
    Vector3 v;
    v[i] = 0.5f * root;
    v[j] = (m[j][i] + m[i][j]) * factor;
    v[k] = (m[k][i] + m[i][k]) * factor;
    return {v.x, v.y, v.z, (m[k][j] - m[j][k]) * factor};
}

Quaternion Quaternion::FromSlerp(const Quaternion& from, const Quaternion& to, float t)
{
    // Closer than this, the arc is a line and its sine too small to divide by.
    constexpr float kNearlyEqual = 0.999999f;

    const float dot = from.DotProduct(to);
    const float cosine = std::fabs(dot);
    float a = 1.0f - t;
    float b = t;
    if (cosine < kNearlyEqual) {
        const float angle = std::acos(cosine);
        const float sine = std::sin(angle);
        a = std::sin(a * angle) / sine;
        b = std::sin(b * angle) / sine;
    }
    if (dot < 0.0f)
        b = -b;
    return {a * from.x + b * to.x, a * from.y + b * to.y, a * from.z + b * to.z, a * from.w + b * to.w};
}

} // namespace Corvane::EngineCore
