// What a draw asks of its generic programs, and the 32-bit keys that name those programs. The device fills the two
// states before each draw and packs them; the generators unpack the keys again.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramInputs.h"

#include <array>

namespace Corvane::EngineCore {

// What the generators need to know of the GPU.
struct ProgramLimits {
    uint32_t textureUnits = 0;
    uint32_t vertexUniformVectors = 0;
};

enum class ProgramTexGen : uint8_t { None, SphereMap, ObjectLinear, EyeLinear };

struct VertexProgramState {
    uint8_t skinningWeights = 0;   // per vertex, 0 to 4
    uint8_t directionalLights = 0; // 0 to 3
    uint8_t pointLights = 0;       // 0 to 3
    bool vertexColor = false;      // the colour stream replaces the emissive colour
    bool vertexAlpha = false;      // the colour stream gives the alpha
    bool perPixelLighting = false;
    bool tangents = false;
    bool lightMap = false;
    bool fog = false;
    bool heightFog = false;
    bool secondTexCoords = false;
    bool fresnelNormal = false;
    bool shadowEyePosition = false;
    bool shadowNormal = false;
    std::array<ProgramTexGen, kProgramCoordinateSetCount> texGen{};
    std::array<bool, kProgramCoordinateSetCount> textureMatrix{};

    bool operator==(const VertexProgramState&) const = default;
};

struct FragmentProgramState {
    uint8_t directionalLights = 0; // per pixel, 0 to 3
    uint8_t pointLights = 0;       // per pixel, 0 to 3
    uint8_t combineMode = 0;       // the material's, after its fall-backs
    bool vertexColor = false;
    bool fog = false;
    bool alphaTest = false;
    bool specularMap = false;
    bool normalMap = false;
    bool twoChannelNormalMap = false; // x in alpha, y in green
    bool lightMap = false;
    bool steppedLighting = false;
    bool specular = false;
    bool normalMapOnBaseCoords = false;
    bool specularMapOnBaseCoords = false;
    bool baseAlphaMasksEffect = false;
    bool fresnelOpacityRising = false; // toward grazing angles
    bool fresnelColor = false;
    bool fresnelOpacityFalling = false;
    bool fresnelTermOnly = false;
    bool effectFactor = false; // below full strength
    bool normalFactor = false; // below full strength
    bool projectiveBaseMap = false;
    bool projectiveEffectMap = false;

    bool operator==(const FragmentProgramState&) const = default;
};

// Counts are not masked: they must be within the ranges above.
uint32_t ComputeGenericVertexProgramKey(const VertexProgramState& state);
uint32_t ComputeGenericFragmentProgramKey(const FragmentProgramState& state);

VertexProgramState UnpackVertexProgramKey(uint32_t key);
FragmentProgramState UnpackFragmentProgramKey(uint32_t key);

constexpr uint64_t LinkedProgramKey(uint32_t vertex, uint32_t fragment)
{
    return uint64_t(fragment) << 32 | vertex;
}

} // namespace Corvane::EngineCore
