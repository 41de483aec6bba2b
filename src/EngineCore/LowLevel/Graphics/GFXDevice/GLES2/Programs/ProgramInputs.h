// The inputs that programs may declare. The draw path addresses them by these numbers; names are looked at only
// when a program is linked.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Corvane::EngineCore {

// The value is the attribute's location in every program.
enum class VertexAttribute : uint8_t {
    Position,
    Normal,
    Color,
    Tangent,
    LightMapCoord,
    TexCoord0,
    TexCoord1,
    Weight,
    Matrix,
};

constexpr uint32_t kProgramLightCount = 6;
constexpr uint32_t kProgramCoordinateSetCount = 4;
constexpr uint32_t kProgramSamplerCount = 8;

// An enumerator that ends in 0 starts a run: add the row, light or custom index to it.
enum class VertexUniform : uint8_t {
    Unknown = 0,
    ModelViewRow0 = 1,
    ModelViewITRow0 = 5,
    ModelViewProjRow0 = 8,
    ModelMatrixRow1 = 12,
    TexGen0Row0 = 13, // see TexGenUniform
    TexMod0Row0 = 29, // see TexModUniform
    HeightFogParams = 37,
    Emissive = 38,
    Shininess = 39,
    Specular = 40,
    LightDir0 = 41,
    LightHalf0 = 47,
    LightColor0 = 53,
    LightPos0 = 59,
    Custom0 = 65,
    Count = 73,
};

enum class FragmentUniform : uint8_t {
    Unknown = 0,
    EffectParams = 1,
    FogParams = 2,
    AlphaParams = 3,
    Specular = 4,
    Fresnel = 5,
    LightDir0 = 6,
    LightHalf0 = 12,
    LightColor0 = 18,
    LightPos0 = 24,
    Custom0 = 30,
    Count = 40,
};

constexpr VertexUniform operator+(VertexUniform first, uint32_t index)
{
    return VertexUniform(uint32_t(first) + index);
}

constexpr FragmentUniform operator+(FragmentUniform first, uint32_t index)
{
    return FragmentUniform(uint32_t(first) + index);
}

constexpr VertexUniform TexGenUniform(uint32_t stage, uint32_t row)
{
    return VertexUniform::TexGen0Row0 + (row * kProgramCoordinateSetCount + stage);
}

constexpr VertexUniform TexModUniform(uint32_t stage, uint32_t row)
{
    return VertexUniform::TexMod0Row0 + (row * kProgramCoordinateSetCount + stage);
}

} // namespace Corvane::EngineCore
