// One pass of a draw, condensed into what decides its programs. The program keys are packed from these.
#pragma once

#include <array>
#include <cstdint>

namespace Corvane::EngineCore {

enum class CoordinateGeneration : uint8_t { None, SphereMap, Planar, Projective };

struct VertexProgramStates {
    static constexpr uint32_t kStageCount = 4;

    uint8_t skinningWeights = 0; // per vertex; 0 unless the program does the skinning
    uint8_t directionalLights = 0;
    uint8_t pointLights = 0;
    bool vertexColor = false; // the colour stream replaces the emissive colour
    bool vertexAlpha = false;
    bool perPixelLighting = false;
    bool tangents = false;
    bool lightMap = false;
    bool fog = false;
    bool heightFog = false;
    bool secondTexCoords = false;
    bool fresnelNormal = false;
    bool shadowReceiver = false;
    bool shadowReceiverNormal = false;
    std::array<CoordinateGeneration, kStageCount> generation{};
    std::array<bool, kStageCount> textureMatrix{};

    bool operator==(const VertexProgramStates&) const = default;
};

struct FragmentProgramStates {
    uint8_t directionalLights = 0; // lit per pixel
    uint8_t pointLights = 0;
    uint8_t effectMode = 0; // the material's, after the fall-backs; 0 without a base map
    bool vertexColor = false;
    bool fog = false;
    bool alphaTest = false;
    bool specularMap = false;
    bool normalMap = false;
    bool twoChannelNormalMap = false;
    bool lightMap = false;
    bool steppedLighting = false;
    bool specular = false;
    bool normalMapOnBaseCoords = false;
    bool specularMapOnBaseCoords = false;
    bool baseAlphaMasksEffect = false;
    bool fresnelOpacityRising = false;
    bool fresnelColor = false;
    bool fresnelOpacityFalling = false;
    bool fresnelTerm = false; // never asked for by the device
    bool partialEffect = false;
    bool partialNormalMap = false;
    bool projectiveBaseMap = false;
    bool projectiveEffectMap = false;

    bool operator==(const FragmentProgramStates&) const = default;
};

} // namespace Corvane::EngineCore
