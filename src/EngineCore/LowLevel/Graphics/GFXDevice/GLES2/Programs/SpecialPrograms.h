// The fixed programs of the overlay, the effects and the shadow passes, picked by id.
#pragma once

#include <cstdint>
#include <string>

namespace Corvane::EngineCore {

enum class SpecialVertexProgram : uint32_t {
    Wind = 0,
    HorizontalBlur = 1,
    VerticalBlur = 2,
    Water = 3,
    Colored = 4,
    Overlay = 5,
    PositionOnly = 6,
    ShadowOneMap = 7,
    LitShadowOneMap = 8,
    ShadowTwoMaps = 9,
    LitShadowTwoMaps = 10,
    ShadowThreeMaps = 11,
    LitShadowThreeMaps = 12,
    ShadowFourMaps = 13,
    LitShadowFourMaps = 14,
};

// The gaps after the post effects are their variants for textures addressed in texels. Those and the shadow
// filters ask for more than OpenGL ES 2.0 offers, so they have no text and never build.
enum class SpecialFragmentProgram : uint32_t {
    Luminance = 0,
    Monochrome = 2,
    Contrast = 4,
    Blur = 6,
    HorizontalEdges = 8,
    VerticalEdges = 10,
    Copy = 12,
    BrightPass = 14,
    Combine = 16,
    DepthBlur = 20,
    VelocityBlur = 24,
    Distortion = 28,
    ShadowOneMap = 30,
    RangedShadow = 31,
    ShadowTwoMaps = 32,
    ShadowThreeMaps = 35,
    ShadowFourMaps = 38,
    ShadowFourSamples = 39,
    ShadowEightSamples = 40,
    LitShadowOneMap = 41,
    LitRangedShadow = 42,
    LitShadowTwoMaps = 43,
    LitShadowThreeMaps = 46,
    LitShadowFourMaps = 49,
    LitShadowFourSamples = 50,
    LitShadowEightSamples = 51,
    Water = 56,
    Overlay = 57,
    VertexColor = 59,
    DoubledVertexColor = 60,
    Black = 61,
    Textured = 62,
    MultiplyingOverlay = 63, // fades to white where it is transparent
};

// Each gives the empty text for an id that has no source in that language.
std::string GetSpecialVertexProgramGLSL(SpecialVertexProgram id);
std::string GetSpecialFragmentProgramGLSL(SpecialFragmentProgram id);
std::string GetSpecialVertexProgramARB(SpecialVertexProgram id);
std::string GetSpecialFragmentProgramARB(SpecialFragmentProgram id);

} // namespace Corvane::EngineCore
