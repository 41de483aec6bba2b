#include "EngineCore/LowLevel/Core/Math/IFFTransform.h"

#include "EngineCore/LowLevel/Core/Math/FFT.h"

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
    FFT::Butterflies(m_real.GetData(), m_imaginary.GetData(), m_size, m_size, FFT::Direction::Inverse);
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
