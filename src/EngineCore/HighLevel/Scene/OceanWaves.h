// A square patch of wind-driven waves that tiles the plane: a random spectrum, turned into heights and slopes for any
// moment. The ocean owns it. It allocates in the two Init functions only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/IFFTransform.h"

namespace Corvane::EngineCore {

class OceanWaves {
public:
    // The size, in samples a side, is a power of two. The tiling is the side that the spectrum is drawn for.
    [[nodiscard]] bool Init(uint16_t size, float tiling, const Vector2& wind);
    void Advance(float clock);
    // Row by row, from 0 to 1; still water is 0.5.
    std::span<const float> GetHeights() const { return m_heights.GetOutput(); }

    // On failure nothing of the slopes is kept.
    [[nodiscard]] bool InitSlopes();
    // As of the last Advance, into the first three bytes of each texel.
    void WriteNormals(std::span<uint8_t> texels, size_t texelSize);

private:
    struct Slope {
        Array<Vector2> spectrum;
        IFFTransform transform;
    };

    // Of a row or column of the spectrum, in a patch of that side.
    float GetWaveNumber(uint32_t index, float side) const
    {
        return (float(index) - float(m_size / 2)) * Math::kTwoPi / side;
    }

    uint32_t m_size = 0;
    Array<Vector2> m_initialSpectrum;
    Array<Vector2> m_spectrum;
    Array<float> m_angularFrequencies;
    IFFTransform m_heights;
    Slope m_slopeX;
    Slope m_slopeZ;
};

} // namespace Corvane::EngineCore
