#include "EngineCore/HighLevel/Scene/OceanWaves.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

#include <cstdlib>

namespace Corvane::EngineCore {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kSmallestWaveNumber = 0.1f;

// It draws from the C library, and so leaves the sequence that scripts seed alone.
float GaussianRandom()
{
    const auto draw = [] { return float(std::rand()) * 0x1p-30f - 1.0f; };
    for (;;) {
        const float x = draw();
        const float y = draw();
        if (const float w = x * x + y * y; w < 1.0f && w > 0.0f)
            return x * std::sqrt(-2.0f * std::log(w) / w);
    }
}

float PhillipsSpectrum(const Vector2& wave, const Vector2& wind)
{
    const float k = wave.Length();
    if (k < kSmallestWaveNumber || wind.SqrLength() == 0.0f)
        return 0.0f;
    const float kL = k * wind.SqrLength() / kGravity;
    const float alignment = wave.DotProduct(wind) / (k * wind.Length());
    return std::exp(-1.0f / (kL * kL)) / (k * k * k * k) * alignment * alignment;
}

// For an angle in [-pi, pi].
Vector2 GetPhasor(float angle)
{
    const float shifted = angle + Math::kHalfPi;
    return {Math::FastSin(shifted > Math::kPi ? shifted - Math::kTwoPi : shifted), Math::FastSin(angle)};
}

Vector2 MultiplyComplex(const Vector2& a, const Vector2& b)
{
    return {a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x};
}

Vector2 Conjugate(const Vector2& value)
{
    return {value.x, -value.y};
}

} // namespace

bool OceanWaves::Init(uint16_t size, float tiling, const Vector2& wind)
{
    m_size = size;
    const uint32_t count = m_size * m_size;
    if (!m_heights.Init(size) || !m_initialSpectrum.Resize(count) || !m_spectrum.Resize(count) ||
        !m_angularFrequencies.Resize(count))
        return false;

    for (uint32_t i = 0; i < count; ++i) {
        const Vector2 wave(GetWaveNumber(i / m_size, tiling), GetWaveNumber(i % m_size, tiling));
        const float amplitude = std::sqrt(PhillipsSpectrum(wave, wind) * 0.5f);
        m_initialSpectrum[i].x = GaussianRandom() * amplitude;
        m_initialSpectrum[i].y = GaussianRandom() * amplitude;
        m_angularFrequencies[i] = std::sqrt(wave.Length() * kGravity);
    }
    return m_heights.SetInput(m_spectrum.GetData());
}

void OceanWaves::Advance(float clock)
{
    const uint32_t count = m_spectrum.GetCount();
    for (uint32_t i = 0; i < count; ++i) {
        const float phase = Math::WrapBetweenMinusPiAndPi(clock * m_angularFrequencies[i]);
        const Vector2& mirrored = m_initialSpectrum[count - 1 - i];
        m_spectrum[i] = MultiplyComplex(m_initialSpectrum[i], GetPhasor(phase)) +
                        MultiplyComplex(Conjugate(mirrored), GetPhasor(-phase));
    }
    m_heights.Compute();
    m_heights.Normalize(0.0f);
}

bool OceanWaves::InitSlopes()
{
    const auto init = [this](Slope& slope) {
        return slope.transform.Init(int32_t(m_size)) && slope.spectrum.Resize(m_spectrum.GetCount()) &&
               slope.transform.SetInput(slope.spectrum.GetData());
    };
    if (init(m_slopeX) && init(m_slopeZ))
        return true;
    m_slopeX = {};
    m_slopeZ = {};
    return false;
}

void OceanWaves::WriteNormals(std::span<uint8_t> texels, size_t texelSize)
{
    for (uint32_t row = 0, i = 0; row < m_size; ++row) {
        const float waveX = GetWaveNumber(row, float(m_size));
        for (uint32_t column = 0; column < m_size; ++column, ++i) {
            m_slopeX.spectrum[i] = Conjugate(m_spectrum[i]) * waveX;
            m_slopeZ.spectrum[i] = Conjugate(m_spectrum[i]) * GetWaveNumber(column, float(m_size));
        }
    }
    m_slopeX.transform.Compute();
    m_slopeZ.transform.Compute();

    const std::span<const float> slopesX = m_slopeX.transform.GetOutput();
    const std::span<const float> slopesZ = m_slopeZ.transform.GetOutput();
    for (size_t i = 0; i < slopesX.size(); ++i) {
        const Vector3 normal = Vector3(slopesZ[i], slopesX[i], 1.0f).Normalized();
        for (size_t axis = 0; axis < 3; ++axis)
            texels[i * texelSize + axis] = Saturate<uint8_t>(128.0f + 127.0f * normal[axis]);
    }
}

} // namespace Corvane::EngineCore
