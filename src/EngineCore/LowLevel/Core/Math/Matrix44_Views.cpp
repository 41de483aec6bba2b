#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

namespace Corvane::EngineCore {

namespace {

Vector2 HalfSizeOfNearPlane(float widthFactor, float halfAngle, float zNear)
{
    const float halfHeight = zNear * std::tan(halfAngle);
    return {halfHeight * halfAngle * Math::Inv(widthFactor), halfHeight};
}

} // namespace

void Matrix44::SetFromTarget(const Vector3& position, const Vector3& target, const Vector3& up)
{
    const Vector3 z = (target - position).Normalized();
    const Vector3 x = up.CrossProduct(z);
    *this = FromRows(x.Normalized(), z.CrossProduct(x).Normalized(), z, position);
}

void Matrix44::SetCylindricalBillboard(const Vector3& position, const Vector3& eye, const Vector3& up,
                                       const Vector3& scale)
{
    const Vector3 x = up.CrossProduct(position - eye).Normalized();
    CreateBillboardTransfo(*this, x, up, x.CrossProduct(up), position);
    Scale(scale);
}

void Matrix44::SetSphericalBillboard(const Vector3& position, const Vector3& eye, const Vector3& up,
                                     const Vector3& scale)
{
    const Vector3 z = (position - eye).Normalized();
    // Off the view's centre the line of sight leans on the up axis, and the plain product would shrink the billboard.
    const Vector3 x = up.CrossProduct(z).Normalized();
    CreateBillboardTransfo(*this, x, z.CrossProduct(x), z, position);
    Scale(scale);
}

void Matrix44::SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar)
{
    const float width = right - left;
    const float height = top - bottom;
    const float depth = zFar - zNear;
    SetIdentity();
    m[0] = 2.0f * zNear / width;
    m[5] = 2.0f * zNear / height;
    m[8] = (right + left) / width;
    m[9] = (top + bottom) / height;
    m[10] = -(zFar + zNear) / depth;
    m[11] = -1.0f;
    m[14] = -2.0f * zNear * zFar / depth;
    m[15] = 0.0f;
}

void Matrix44::SetPerspectiveProjection(float widthFactor, float halfAngle, float zNear, float zFar)
{
    const Vector2 half = HalfSizeOfNearPlane(widthFactor, halfAngle, zNear);
    SetFrustum(-half.x, half.x, -half.y, half.y, zNear, zFar);
}

void Matrix44::SetStereoPerspectiveProjection(float widthFactor, float halfAngle, float zNear, float zFar,
                                              float eyeOffset, float focusDistance)
{
    const Vector2 half = HalfSizeOfNearPlane(widthFactor, halfAngle, zNear);
    const float shift = eyeOffset * zNear / (focusDistance + zNear);
    SetFrustum(shift - half.x, shift + half.x, -half.y, half.y, zNear, zFar);
}

void Matrix44::SetSubPerspectiveProjection(float widthFactor, float halfAngle, float zNear, float zFar, float x0,
                                           float y0, float x1, float y1)
{
    const Vector2 half = HalfSizeOfNearPlane(widthFactor, halfAngle, zNear);
    const Vector2 min = -half + 2.0f * half * Vector2(x0, y0);
    const Vector2 max = -half + 2.0f * half * Vector2(x1, y1);
    SetFrustum(min.x, max.x, min.y, max.y, zNear, zFar);
}

void Matrix44::SetOrthographicProjection(const Vector2& min, const Vector2& max, float zNear, float zFar)
{
    const Vector3 perUnit(Math::InvIfNotNull(max.x - min.x), Math::InvIfNotNull(max.y - min.y),
                          Math::InvIfNotNull(zFar - zNear));
    *this = CreateScale(perUnit * Vector3(2.0f, 2.0f, -2.0f));
    SetTranslation(-Vector3(min.x + max.x, min.y + max.y, zFar + zNear) * perUnit);
}

void Matrix44::SetObliqueClipPlane(const Matrix44& projection, const Vector4& plane)
{
    Matrix44 inverse;
    inverse.SetInverse(projection);
    Vector4 clip = inverse.Transposed().TransformVector4(plane);
    if (std::fabs(clip.z) > Math::kEpsilon)
        clip /= std::fabs(clip.z);
    clip.w -= 1.0f;
    if (clip.z < 0.0f)
        clip = -clip;

    SetIdentity();
    for (size_t row = 0; row < 4; ++row)
        m[4 * row + 2] = clip[row];
}

} // namespace Corvane::EngineCore
