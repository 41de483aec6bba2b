// A two-dimensional inverse Fourier transform, from an N x N spectrum centred on its middle to a field of heights.
// It allocates in Init only. One thread uses it at a time.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"

namespace Corvane::EngineCore {

class IFFTransform {
public:
    // A size that is no power of two changes nothing.
    [[nodiscard]] bool Init(int32_t size);
    // N x N complex values, row by row. Not owned. Null is refused.
    bool SetInput(const Vector2* input);

    // Unscaled, and negated where row + column is even. False before Init and SetInput.
    bool Compute();
    // Maps [-amplitude, amplitude] to [0, 1]. An amplitude of 0 stands for the largest that such calls have met, so
    // that a calm frame stays calm beside a rough one.
    bool Normalize(float amplitude);
    // The real parts.
    std::span<const float> GetOutput() const { return m_real; }

private:
    void TransformColumns();
    void Transpose();

    const Vector2* m_input = nullptr;
    Array<float> m_real;
    Array<float> m_imaginary;
    Array<uint32_t> m_reversed; // each index with its bits in reverse order
    uint32_t m_size = 0;
    float m_runningMaximum = -1.0f;
};

} // namespace Corvane::EngineCore
