#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramKeys.h"

namespace Corvane::EngineCore {

namespace {

// The layouts are listed once, from the least significant bit up, and walked by a packer or an unpacker.
void VisitVertexKey(auto& state, auto& field)
{
    field(state.skinningWeights, 3);
    field(state.directionalLights, 2);
    field(state.pointLights, 2);
    field(state.vertexColor);
    field(state.perPixelLighting);
    for (uint32_t stage = 0; stage < kProgramCoordinateSetCount; ++stage) {
        field(state.texGen[stage], 2);
        field(state.textureMatrix[stage]);
    }
    field(state.tangents);
    field(state.lightMap);
    field(state.vertexAlpha);
    field(state.fog);
    field(state.heightFog);
    field(state.secondTexCoords);
    field(state.fresnelNormal);
    field(state.shadowEyePosition);
    field(state.shadowNormal);
}

void VisitFragmentKey(auto& state, auto& field)
{
    field(state.combineMode, 8);
    field(state.vertexColor);
    field(state.fog);
    field(state.directionalLights, 2);
    field(state.pointLights, 2);
    field(state.specularMap);
    field(state.normalMap);
    field(state.steppedLighting);
    field(state.specular);
    field(state.normalMapOnBaseCoords);
    field(state.specularMapOnBaseCoords);
    field(state.projectiveBaseMap);
    field(state.lightMap);
    field(state.twoChannelNormalMap);
    field(state.baseAlphaMasksEffect);
    field(state.fresnelOpacityRising);
    field(state.fresnelColor);
    field(state.fresnelOpacityFalling);
    field(state.fresnelTermOnly);
    field(state.effectFactor);
    field(state.normalFactor);
    field(state.alphaTest);
    field(state.projectiveEffectMap);
}

struct Packer {
    uint32_t key = 0;
    uint32_t shift = 0;

    void operator()(auto value, uint32_t bits = 1)
    {
        key |= uint32_t(value) << shift;
        shift += bits;
    }
};

struct Unpacker {
    uint32_t rest;

    template <class T>
    void operator()(T& value, uint32_t bits = 1)
    {
        value = T(rest & ((1u << bits) - 1));
        rest >>= bits;
    }
};

} // namespace

uint32_t ComputeGenericVertexProgramKey(const VertexProgramState& state)
{
    Packer packer;
    VisitVertexKey(state, packer);
    return packer.key;
}

uint32_t ComputeGenericFragmentProgramKey(const FragmentProgramState& state)
{
    Packer packer;
    VisitFragmentKey(state, packer);
    return packer.key;
}

VertexProgramState UnpackVertexProgramKey(uint32_t key)
{
    VertexProgramState state;
    Unpacker unpacker{key};
    VisitVertexKey(state, unpacker);
    return state;
}

FragmentProgramState UnpackFragmentProgramKey(uint32_t key)
{
    FragmentProgramState state;
    Unpacker unpacker{key};
    VisitFragmentKey(state, unpacker);
    return state;
}

} // namespace Corvane::EngineCore
