// Finds the programs of a pass, and gives them their textures and constants.
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawSetup.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramCache.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/ViewSpaceLights.h"

#include <numbers>

namespace Corvane::EngineCore {
namespace {

enum VertexSlot : uint32_t { kHeightRowSlot, kHeightFogSlot, kFirstJointSlot };
enum FragmentSlot : uint32_t { kAlphaSlot, kEffectSlot, kFogSlot, kSpecularSlot, kFresnelSlot, kFirstLightSlot };

} // namespace

void DrawSetup::SetupVertexProgramInputs()
{
    if (vertexProgramStates.heightFog) {
        GFXDeviceContext& context = Context();
        context.SetVertexProgramConstant(kHeightRowSlot, VertexUniform::ModelMatrixRow1, m_inputs.model.GetColumn(1));
        context.SetVertexProgramConstant(kHeightFogSlot, VertexUniform::HeightFogParams,
                                         {m_inputs.fog.heightBase, 0, 0, 0});
    }
    if (m_gpuSkinningEnabled)
        UploadJointMatrices();
}

void DrawSetup::UploadJointMatrices()
{
    uint32_t slot = kFirstJointSlot;
    for (const Matrix44* joint : m_inputs.jointMatrices)
        for (size_t column = 0; column < 3; ++column)
            Context().SetVertexProgramConstant(slot++, VertexUniform::Unknown, joint->GetColumn(column));
}

bool DrawSetup::SetupFragmentProgramInputs()
{
    SetupProgramStages();
    if (!LookupFragmentProgram())
        return false;
    SetupFragmentConstants();
    SetupPerPixelLights();
    return true;
}

// In the order in which the generated programs number their samplers.
void DrawSetup::SetupProgramStages()
{
    const FragmentProgramState& state = fragmentProgramStates;
    const EffectMode mode = EffectMode(state.combineMode);
    uint32_t stage = 0;
    if (state.lightMap)
        SetupLightMapStage(stage++);

    // Where the effect map displaces the base map's coordinates it is read first.
    if (mode == EffectMode::Distortion || mode == EffectMode::Parallax) {
        SetupMapStage(MaterialMap::Effect, stage++);
        SetupMapStage(MaterialMap::Base, stage++);
    } else if (mode != EffectMode::None && mode < EffectMode::Parallax) {
        SetupMapStage(MaterialMap::Base, stage++);
        if (mode != EffectMode::Base)
            SetupMapStage(MaterialMap::Effect, stage++);
    }

    if (state.normalMap)
        SetupMapStage(MaterialMap::Normal, stage++);
    if (state.specularMap)
        SetupMapStage(MaterialMap::Specular, stage);
}

// Only those that the program can have.
void DrawSetup::SetupFragmentConstants()
{
    GFXDeviceContext& context = Context();
    const FragmentProgramState& state = fragmentProgramStates;
    context.SetFragmentProgramConstant(kAlphaSlot, FragmentUniform::AlphaParams, {0, 0, 0, m_opacity});
    context.SetFragmentProgramConstant(kEffectSlot, FragmentUniform::EffectParams,
                                       {m_effectMapFactor, -m_effectMapFactor, 1, m_normalMapFactor});
    if (state.fog) {
        // The program raises 2, not e.
        const float density = m_inputs.fog.density * std::numbers::log2e_v<float>;
        context.SetFragmentProgramConstant(kFogSlot, FragmentUniform::FogParams,
                                           {context.states.fogColor.ToVector4().XYZ(), density});
    }
    if (state.directionalLights + state.pointLights != 0)
        context.SetFragmentProgramConstant(kSpecularSlot, FragmentUniform::Specular,
                                           {context.states.specular.ToVector4().XYZ(), GetShininess()});
    if (state.fresnelColor || state.fresnelOpacityRising || state.fresnelOpacityFalling)
        context.SetFragmentProgramConstant(kFresnelSlot, FragmentUniform::Fresnel,
                                           m_inputs.material->GetFresnelColor().ToVector4());
}

void DrawSetup::SetupPerPixelLights()
{
    GFXDeviceContext& context = Context();
    const GFXColor diffuse = context.states.diffuse;
    uint32_t slot = kFirstLightSlot;
    uint32_t index = 0;
    const auto set = [&](FragmentUniform first, const Vector4& value) {
        context.SetFragmentProgramConstant(slot++, first + index, value);
    };

    for (const GFXLight* light : pass.directionalLights.first(fragmentProgramStates.directionalLights)) {
        const ViewSpaceDirection direction(light->vector, m_inputs.view);
        set(FragmentUniform::LightDir0, direction.towardLight);
        set(FragmentUniform::LightHalf0, direction.half);
        set(FragmentUniform::LightColor0, GetDiffuseTerm(light->color, diffuse, 0));
        ++index;
    }
    for (const GFXLight* light : pass.pointLights.first(fragmentProgramStates.pointLights)) {
        set(FragmentUniform::LightPos0, {m_inputs.view.TransformCoord(light->vector), light->inverseRange});
        set(FragmentUniform::LightColor0, GetDiffuseTerm(light->color, diffuse, light->inverseRange));
        ++index;
    }
}

bool DrawSetup::LookupFragmentProgram()
{
    ProgramSelection& last = m_lastSelection;
    if (!last.fragment || last.fragmentState != fragmentProgramStates) {
        last.fragmentState = fragmentProgramStates;
        last.fragmentKey = ComputeGenericFragmentProgramKey(fragmentProgramStates);
        last.fragment = m_programs.BuildGenericFragmentProgram(last.fragmentKey);
        last.linked = nullptr;
        if (!last.fragment)
            return false;
    }
    Context().fragmentProgram = last.fragment;
    return true;
}

bool DrawSetup::SelectPrograms()
{
    return !m_inputs.options.useVertexPrograms || LookupPrograms();
}

bool DrawSetup::LookupPrograms()
{
    GFXDeviceContext& context = Context();
    ProgramSelection& last = m_lastSelection;
    if (!last.vertex || last.vertexState != vertexProgramStates) {
        last.vertexState = vertexProgramStates;
        last.vertexKey = ComputeGenericVertexProgramKey(vertexProgramStates);
        last.vertex = m_programs.BuildGenericVertexProgram(last.vertexKey);
        last.linked = nullptr;
    }
    context.vertexProgram = last.vertex;
    if (!last.vertex)
        return false;
    if (!m_capabilities.programLinking)
        return true;

    // A pass that has not set the fragment side up gets what its state asks for only if that is built already.
    if (!last.fragment || last.fragmentState != fragmentProgramStates) {
        const uint32_t fragmentKey = ComputeGenericFragmentProgramKey(fragmentProgramStates);
        context.linkedProgram = m_programs.BuildGenericLinkedProgram(last.vertexKey, fragmentKey);
    } else {
        if (!last.linked)
            last.linked = m_programs.BuildGenericLinkedProgram(last.vertexKey, last.fragmentKey);
        context.linkedProgram = last.linked;
    }
    return context.linkedProgram != nullptr;
}

bool DrawSetup::BindSpecialPrograms(SpecialVertexProgram vertex, SpecialFragmentProgram fragment)
{
    GFXDeviceContext& context = Context();
    context.vertexProgram = m_programs.BuildSpecialVertexProgram(vertex);
    if (!context.vertexProgram)
        return false;
    context.fragmentProgram = m_programs.BuildSpecialFragmentProgram(fragment);
    if (!context.fragmentProgram)
        return false;
    if (!m_capabilities.programLinking)
        return true;
    context.linkedProgram = m_programs.BuildSpecialLinkedProgram(vertex, fragment);
    return context.linkedProgram != nullptr;
}

} // namespace Corvane::EngineCore
