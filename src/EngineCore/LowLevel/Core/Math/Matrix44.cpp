#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

#include "EngineCore/LowLevel/Core/Math/Lanes.h"

#include <cstring>
#include <utility>

namespace Corvane::EngineCore {

namespace {

template <class Function>
void TransformStrided(size_t count, const void* input, size_t inputStride, void* output, size_t outputStride,
                      Function function)
{
    for (size_t i = 0; i < count; ++i) {
        Vector3 v;
        std::memcpy(&v, static_cast<const std::byte*>(input) + i * inputStride, sizeof v);
        v = function(v);
        std::memcpy(static_cast<std::byte*>(output) + i * outputStride, &v, sizeof v);
    }
}

// Takes the part along a unit axis out of the vector and returns its length.
float RemoveComponent(Vector3& v, const Vector3& axis)
{
    const float length = axis.DotProduct(v);
    v -= axis * length;
    return length;
}

// Normalises the vector and returns the length that it had.
float RemoveLength(Vector3& v)
{
    const float length = v.Length();
    v.Normalize();
    return length;
}

} // namespace

Matrix44 Matrix44::CreateTranslation(const Vector3& translation)
{
    return FromRows(Vector3::UnitX(), Vector3::UnitY(), Vector3::UnitZ(), translation);
}

Matrix44 Matrix44::CreateScale(const Vector3& scale)
{
    return FromRows({scale.x, 0.0f, 0.0f}, {0.0f, scale.y, 0.0f}, {0.0f, 0.0f, scale.z}, {});
}

namespace {

// Written straight into its place, a matrix is built once.
[[gnu::always_inline]] inline Matrix44 TurnThenMove(const Quaternion& rotation, const Vector3& position)
{
    if (rotation.IsNeutral())
        return Matrix44::FromRows(Vector3::UnitX(), Vector3::UnitY(), Vector3::UnitZ(), position);
    Matrix44 matrix;
    Lanes::SetRotated(matrix, position, rotation);
    return matrix;
}

} // namespace

Matrix44 Matrix44::CreateRotation(const Quaternion& rotation)
{
    return TurnThenMove(rotation, {});
}

void Matrix44::Set(const Vector3& translation, const Quaternion& rotation)
{
    *this = TurnThenMove(rotation, translation);
}

void Matrix44::Set(const Vector3& translation, const Quaternion& rotation, float scale)
{
    Set(translation, rotation);
    Scale(scale);
}

void Matrix44::Set(const Vector3& translation, const Quaternion& rotation, const Vector3& scale)
{
    Set(translation, rotation);
    Scale(scale);
}

// No shear and a scale of exactly one, by far the most common, would change nothing.
void Matrix44::Set(const Vector3& translation, const Quaternion& rotation, const Vector3& scale, const Vector3& shear)
{
    Set(translation, rotation);
    if (!shear.IsZero())
        Shear(shear);
    if (scale != Vector3::One())
        Scale(scale);
}

// Gram-Schmidt: what has to be taken out of the rows to leave a rotation is the scale and the shear.
bool Matrix44::Decompose(Vector3& translation, Quaternion& rotation, Vector3& scale, Vector3& shear) const
{
    if (Math::IsNearZero(m[15]))
        return false;
    translation = GetRow(3) / m[15];
    Vector3 x = GetRow(0) / m[15];
    Vector3 y = GetRow(1) / m[15];
    Vector3 z = GetRow(2) / m[15];

    scale.x = RemoveLength(x);
    const float yAlongX = RemoveComponent(y, x);
    scale.y = RemoveLength(y);
    const float zAlongX = RemoveComponent(z, x);
    const float zAlongY = RemoveComponent(z, y);
    scale.z = RemoveLength(z);
    shear = {Math::DivideOrZero(yAlongX, scale.y), Math::DivideOrZero(zAlongX, scale.z),
             Math::DivideOrZero(zAlongY, scale.z)};

    const float handedness = y.CrossProduct(z).DotProduct(x) < 0.0f ? -1.0f : 1.0f;
    scale *= handedness;
    rotation.SetFromAxes(x * handedness, y * handedness, z * handedness);
    return true;
}

void Matrix44::Rotate(const Quaternion& rotation)
{
    if (rotation.IsNeutral())
        return;
    const Matrix44 turn = CreateRotation(rotation);
    const Matrix44 before = *this;
    for (size_t row = 0; row < 3; ++row)
        SetRow(row, before.TransformNormal(turn.GetRow(row)));
}

void Matrix44::Scale(const Vector3& scale)
{
    for (size_t row = 0; row < 3; ++row) {
        if (!Math::IsNearZero(scale[row] - 1.0f))
            SetRow(row, GetRow(row) * scale[row]);
    }
}

void Matrix44::Shear(const Vector3& shear)
{
    const auto lean = [this](size_t row, size_t towards, float factor) {
        if (!Math::IsNearZero(factor))
            SetRow(row, GetRow(row) + GetRow(towards) * factor);
    };
    lean(1, 0, shear.x);
    lean(2, 0, shear.y);
    lean(2, 1, shear.z);
}

Matrix44 Matrix44::Transposed() const
{
    return {{m[0], m[4], m[8], m[12], m[1], m[5], m[9], m[13], m[2], m[6], m[10], m[14], m[3], m[7], m[11], m[15]}};
}

// Gauss-Jordan with partial pivoting: the row operations that turn the matrix into the identity turn the identity into
// its inverse.
bool Matrix44::Invert()
{
    struct Row {
        Vector4 matrix;
        Vector4 inverse;
    };
    Row rows[4];
    for (size_t i = 0; i < 4; ++i)
        rows[i] = {GetRow4(i), Identity().GetRow4(i)};

    for (size_t column = 0; column < 4; ++column) {
        Row& pivotRow = rows[column];
        for (size_t i = column + 1; i < 4; ++i) {
            if (std::fabs(rows[i].matrix[column]) > std::fabs(pivotRow.matrix[column]))
                std::swap(rows[i], pivotRow);
        }
        const float pivot = pivotRow.matrix[column];
        if (pivot == 0.0f)
            return false;

        for (size_t i = 0; i < 4; ++i) {
            if (i == column)
                continue;
            const float factor = rows[i].matrix[column] / pivot;
            rows[i].matrix -= pivotRow.matrix * factor;
            rows[i].matrix[column] = 0.0f; // rounding must not leave a trace that spreads into later rows
            rows[i].inverse -= pivotRow.inverse * factor;
        }
    }

    for (size_t i = 0; i < 4; ++i) {
        for (size_t column = 0; column < 4; ++column)
            m[4 * i + column] = rows[i].inverse[column] / rows[i].matrix[i];
    }
    return true;
}

// The matrix is captured by value: a write through `output` could otherwise alias it and force it to be read again.
void Matrix44::TransformPoints(size_t count, const void* input, size_t inputStride, void* output,
                               size_t outputStride) const
{
    TransformStrided(count, input, inputStride, output, outputStride,
                     [*this](const Vector3& p) { return TransformPoint(p); });
}

void Matrix44::TransformNormals(size_t count, const void* input, size_t inputStride, void* output,
                                size_t outputStride) const
{
    TransformStrided(count, input, inputStride, output, outputStride,
                     [*this](const Vector3& v) { return TransformNormal(v); });
}

} // namespace Corvane::EngineCore
