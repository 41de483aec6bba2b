// A 4 x 4 matrix for row vectors; the identity by default.
//
// Rows 0 to 2 are the images of the axes and row 3 is the translation, so `m` can be handed to OpenGL as it is.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/Vector4.h"

namespace Corvane::EngineCore {

struct Matrix44 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    static constexpr Matrix44 Identity() { return {}; }
    static constexpr Matrix44 FromRows(const Vector3& x, const Vector3& y, const Vector3& z, const Vector3& position)
    {
        return {{x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, position.x, position.y, position.z, 1}};
    }
    [[nodiscard]] static Matrix44 CreateTranslation(const Vector3& translation);
    [[nodiscard]] static Matrix44 CreateTranslation(float x, float y, float z) { return CreateTranslation({x, y, z}); }
    [[nodiscard]] static Matrix44 CreateScale(const Vector3& scale);
    [[nodiscard]] static Matrix44 CreateScale(float x, float y, float z) { return CreateScale({x, y, z}); }
    // Turns the opposite way to `Quaternion::TransformVector`.
    [[nodiscard]] static Matrix44 CreateRotation(const Quaternion& rotation);

    constexpr bool operator==(const Matrix44&) const = default;
    constexpr float& operator[](size_t index) { return m[index]; }
    constexpr float operator[](size_t index) const { return m[index]; }

    constexpr Vector3 GetRow(size_t row) const { return {m[4 * row], m[4 * row + 1], m[4 * row + 2]}; }
    constexpr Vector4 GetRow4(size_t row) const { return {GetRow(row), m[4 * row + 3]}; }
    constexpr Vector4 GetColumn(size_t column) const
    {
        return {m[column], m[4 + column], m[8 + column], m[12 + column]};
    }
    constexpr void SetRow(size_t row, const Vector3& v)
    {
        m[4 * row] = v.x;
        m[4 * row + 1] = v.y;
        m[4 * row + 2] = v.z;
    }
    constexpr Vector3 GetTranslation() const { return GetRow(3); }
    constexpr void SetTranslation(const Vector3& translation) { SetRow(3, translation); }

    constexpr void SetIdentity() { *this = {}; }
    // Column by column: the translation is in every fourth argument, as textbooks print it.
    constexpr void Set(float m0, float m4, float m8, float m12, float m1, float m5, float m9, float m13, float m2,
                       float m6, float m10, float m14, float m3, float m7, float m11, float m15)
    {
        *this = {{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}};
    }
    // A point is scaled, sheared, rotated and translated, in that order.
    void Set(const Vector3& translation, const Quaternion& rotation);
    // Lanes::SetRotated does the same for a rotation known not to be neutral, which this one tests first.
    void Set(const Vector3& translation, const Quaternion& rotation, float scale);
    void Set(const Vector3& translation, const Quaternion& rotation, const Vector3& scale);
    void Set(const Vector3& translation, const Quaternion& rotation, const Vector3& scale, const Vector3& shear);
    // The reverse of `Set`. A mirroring matrix gives three negative scales. False, and nothing written, when m[15] is
    // 0.
    bool Decompose(Vector3& translation, Quaternion& rotation, Vector3& scale, Vector3& shear) const;

    // The plain matrix product: a * b applies a first.
    Matrix44 operator*(const Matrix44& then) const
    {
        Matrix44 product;
        for (size_t row = 0; row < 16; row += 4) {
            for (size_t column = 0; column < 4; ++column)
                product.m[row + column] = m[row] * then.m[column] + m[row + 1] * then.m[4 + column] +
                                          m[row + 2] * then.m[8 + column] + m[row + 3] * then.m[12 + column];
        }
        return product;
    }
    // The same product with its factors in OpenGL's order. The result may be one of them.
    void Multiply(const Matrix44& outer, const Matrix44& inner) { *this = inner * outer; }
    static void Multiply(const Matrix44& outer, const Matrix44& inner, Matrix44& result) { result = inner * outer; }

    // Each of these acts on a point before what the matrix already does.
    void Translate(const Vector3& offset) { SetTranslation(TransformPoint(offset)); }
    void Rotate(const Quaternion& rotation);
    void Scale(const Vector3& scale);
    void Scale(float x, float y, float z) { Scale({x, y, z}); }
    void Scale(float factor) { Scale({factor, factor, factor}); }
    void Shear(const Vector3& shear); // leans Y towards X, Z towards X, and Z towards the leaning Y
    void Shear(float xy, float xz, float yz) { Shear({xy, xz, yz}); }

    [[nodiscard]] Matrix44 Transposed() const;
    void Transpose() { *this = Transposed(); }
    // False for a singular matrix, which stays as it is.
    bool Invert();
    // False for a singular matrix, which is then merely copied.
    bool SetInverse(const Matrix44& matrix) { return (*this = matrix).Invert(); }

    constexpr float Determinant33() const { return GetRow(0).DotProduct(GetRow(1).CrossProduct(GetRow(2))); }
    constexpr bool IsIdentity33() const
    {
        return GetRow(0) == Vector3::UnitX() && GetRow(1) == Vector3::UnitY() && GetRow(2) == Vector3::UnitZ();
    }

    // By the 3 x 3 part alone; not renormalised.
    [[nodiscard]] constexpr Vector3 TransformNormal(const Vector3& v) const
    {
        return GetRow(0) * v.x + GetRow(1) * v.y + GetRow(2) * v.z;
    }
    [[nodiscard]] constexpr Vector3 TransformPoint(const Vector3& p) const { return TransformNormal(p) + GetRow(3); }
    [[nodiscard]] constexpr Vector4 TransformVector4(const Vector4& v) const
    {
        return GetRow4(0) * v.x + GetRow4(1) * v.y + GetRow4(2) * v.z + GetRow4(3) * v.w;
    }
    // The bounds of the eight transformed corners.
    [[nodiscard]] Box TransformBox(const Box& box) const
    {
        const Vector3 half = box.GetSize().Abs() * 0.5f;
        const Vector3 reach = GetRow(0).Abs() * half.x + GetRow(1).Abs() * half.y + GetRow(2).Abs() * half.z;
        const Vector3 center = TransformPoint(box.GetCenter());
        return {center - reach, center + reach};
    }
    // With the perspective division, unless w is 0.
    [[nodiscard]] constexpr Vector3 TransformCoord(const Vector3& p) const
    {
        const Vector4 v = TransformVector4({p, 1.0f});
        return v.w != 0.0f ? v.XYZ() / v.w : v.XYZ();
    }
    // Over triples of floats that lie a stride of bytes apart, aligned or not. Input and output may be the same.
    void TransformPoints(size_t count, const void* input, size_t inputStride, void* output, size_t outputStride) const;
    void TransformNormals(size_t count, const void* input, size_t inputStride, void* output, size_t outputStride) const;

    // A frame at the position whose +Z axis points at the target.
    void SetFromTarget(const Vector3& position, const Vector3& target, const Vector3& up);
    // Frames whose +Z axis points away from the eye. The cylindrical one only turns about `up`.
    void SetCylindricalBillboard(const Vector3& position, const Vector3& eye, const Vector3& up, const Vector3& scale);
    void SetSphericalBillboard(const Vector3& position, const Vector3& eye, const Vector3& up, const Vector3& scale);

    // Projections look down -Z and map depth to [-1, 1].
    void SetFrustum(float left, float right, float bottom, float top, float zNear, float zFar);
    // `halfAngle` is half the vertical field of view, and `widthFactor` is halfAngle / (width / height).
    void SetPerspectiveProjection(float widthFactor, float halfAngle, float zNear, float zFar);
    void SetStereoPerspectiveProjection(float widthFactor, float halfAngle, float zNear, float zFar, float eyeOffset,
                                        float focusDistance);
    // A window of the full view, in fractions from its bottom left corner.
    void SetSubPerspectiveProjection(float widthFactor, float halfAngle, float zNear, float zFar, float x0, float y0,
                                     float x1, float y1);
    void SetOrthographicProjection(const Vector2& min, const Vector2& max, float zNear, float zFar);
    // The matrix that, applied after `projection`, moves its near plane onto the given one.
    void SetObliqueClipPlane(const Matrix44& projection, const Vector4& plane);
};

inline void CreateBillboardTransfo(Matrix44& matrix, const Vector3& x, const Vector3& y, const Vector3& z,
                                   const Vector3& position)
{
    matrix = Matrix44::FromRows(x, y, z, position);
}

} // namespace Corvane::EngineCore
