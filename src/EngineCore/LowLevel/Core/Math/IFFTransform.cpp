#include "EngineCore/LowLevel/Core/Math/IFFTransform.h"

#include <bit>

namespace Corvane::EngineCore {

bool IFFTransform::Init(int32_t size)
{
    if (size <= 0 || !std::has_single_bit(uint32_t(size)))
        return false;
    m_real.RemoveAll(true);
    m_imaginary.RemoveAll(true);
    m_size = size;
    const size_t count = size_t{m_size} * m_size;
    if (!m_real.Resize(count) || !m_imaginary.Resize(count) || !m_reversed.Resize(m_size)) {
        m_real.RemoveAll(true);
        return false;
    }
    for (uint32_t i = 1; i < m_size; ++i)
        m_reversed[i] = m_reversed[i / 2] / 2 + (i % 2) * (m_size / 2);
    return true;
}

bool IFFTransform::SetInput(const Vector2* input)
{
    if (input)
        m_input = input;
    return input != nullptr;
}

// A pass over the columns works on whole rows at a time, which is kind to the cache and vectorises. The rows get
// their pass by being read in as columns.
bool IFFTransform::Compute()
{
    if (m_real.IsEmpty() || !m_input)
        return false;
    const size_t size = m_size;
    for (size_t row = 0; row < size; ++row) {
        for (size_t column = 0; column < size; ++column) {
            const Vector2& value = m_input[m_reversed[column] * size + m_reversed[row]];
            m_real[row * size + column] = value.x;
            m_imaginary[row * size + column] = value.y;
        }
    }
    TransformColumns();
    Transpose();
    TransformColumns();

    for (size_t row = 0; row < size; ++row) {
        for (size_t column = row % 2; column < size; column += 2)
            m_real[row * size + column] *= -1.0f;
    }
    return true;
}

void IFFTransform::TransformColumns()
{
    const size_t size = m_size;
    Vector2 turn(-1.0f, 0.0f); // from one twiddle factor to the next; its angle halves with each stage
    for (size_t half = 1; half < size; half *= 2) {
        Vector2 twiddle(1.0f, 0.0f);
        for (size_t first = 0; first < half; ++first) {
            for (size_t row = first; row < size; row += 2 * half) {
                float* __restrict realA = &m_real[row * size];
                float* __restrict imaginaryA = &m_imaginary[row * size];
                float* __restrict realB = &m_real[(row + half) * size];
                float* __restrict imaginaryB = &m_imaginary[(row + half) * size];
                for (size_t i = 0; i < size; ++i) {
                    const float real = twiddle.x * realB[i] - twiddle.y * imaginaryB[i];
                    const float imaginary = twiddle.x * imaginaryB[i] + twiddle.y * realB[i];
                    realB[i] = realA[i] - real;
                    imaginaryB[i] = imaginaryA[i] - imaginary;
                    realA[i] += real;
                    imaginaryA[i] += imaginary;
                }
            }
            twiddle = {twiddle.x * turn.x - twiddle.y * turn.y, twiddle.x * turn.y + twiddle.y * turn.x};
        }
        turn = {std::sqrt((1.0f + turn.x) * 0.5f), std::sqrt((1.0f - turn.x) * 0.5f)};
    }
}

void IFFTransform::Transpose()
{
    const size_t size = m_size;
    for (float* values : {m_real.GetData(), m_imaginary.GetData()}) {
        for (size_t row = 1; row < size; ++row) {
            for (size_t column = 0; column < row; ++column)
                std::swap(values[row * size + column], values[column * size + row]);
        }
    }
}

bool IFFTransform::Normalize(float amplitude)
{
    if (m_real.IsEmpty())
        return false;
    if (amplitude == 0.0f) {
        for (const float value : m_real)
            m_runningMaximum = std::max(m_runningMaximum, std::fabs(value));
        amplitude = m_runningMaximum + Math::kEpsilon;
    }
    for (float& value : m_real)
        value = Math::Clamp01(0.5f * (amplitude + value) / amplitude);
    return true;
}

} // namespace Corvane::EngineCore
