// Condenses the inputs of a pass into the two program states. The fixed pipeline goes by them too.
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawSetup.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"

namespace Corvane::EngineCore {
namespace {

// From here on a map's strength counts as full, which saves the program a blend.
constexpr float kFullStrength = 0.999f;

constexpr uint32_t kMaxProgramJoints = 64;
constexpr uint32_t kUniformsBesideJoints = 32;

bool IsProjective(const TextureMappingModifier* modifier)
{
    return modifier && modifier->mode == TextureMappingModifier::Mode::ScreenProjection;
}

} // namespace

void DrawSetup::SetupVertexStates()
{
    ComputeVertexProgramStates();
    ChooseSkinning();
    if (m_inputs.options.useVertexPrograms)
        SetupVertexProgramInputs();
    if (m_skinningEnabled && !m_gpuSkinningEnabled)
        SkinVertices();

    // Skinned vertices keep only their first coordinates, which then serve every map.
    const GFXVertexBuffer* vertices = m_inputs.vertexBuffer;
    vertexProgramStates.secondTexCoords = vertices && vertices->Has(VertexComponent::TexCoord1) && !m_cpuSkinned;
    SetupVertexStreams();
}

bool DrawSetup::SetupFragmentStates()
{
    ComputeFragmentProgramStates();
    if (m_inputs.options.useFragmentPrograms)
        return SetupFragmentProgramInputs();
    SetupTextureCombiners();
    return true;
}

// Leaves the coordinate generation and the texture matrices to whoever sets the stages up.
void DrawSetup::ComputeVertexProgramStates()
{
    VertexProgramState& state = vertexProgramStates;
    state = {.texGen = state.texGen, .textureMatrix = state.textureMatrix};
    state.directionalLights = uint8_t(pass.directionalLights.size());
    state.pointLights = uint8_t(pass.pointLights.size());
    state.fog = m_inputs.fog.IsVisible();
    state.heightFog = state.fog && m_inputs.fog.byHeight;
    state.shadowEyePosition = m_inputs.shadows.receiverPass;
    state.shadowNormal = state.shadowEyePosition && m_inputs.shadows.normalAware;

    const GFXMaterial* material = m_inputs.material;
    if (!material)
        return;

    const bool colorStream = HasColorStream();
    const bool bakedLighting =
        material->Has(MaterialFlag::VertexColors) && !pass.additive && !m_inputs.shadows.receiverPass;
    state.vertexColor = bakedLighting && !material->Has(MaterialFlag::LightMapped) && colorStream;
    state.lightMap = bakedLighting && IsLightMapped() && m_capabilities.textureUnitCount > 1;
    state.vertexAlpha = material->GetEffectMode() == EffectMode::VertexBlend && colorStream;
    state.perPixelLighting = pass.IsLit() && m_inputs.options.useFragmentPrograms &&
                             m_inputs.options.perPixelLightingEnabled && material->Has(MaterialFlag::PerPixelLighting);
    state.fresnelNormal = material->Has(MaterialFlag::FresnelOpacityRising) ||
                          material->Has(MaterialFlag::FresnelOpacityFalling) ||
                          (material->GetFresnelColor().GetA() != 0 && !pass.additive);

    if (HasTangents()) {
        const MaterialOverrides::Weighted& strength = m_inputs.overrides.normalStrength;
        const bool parallax = material->GetEffectMode() == EffectMode::Parallax && GetMap(MaterialMap::Effect);
        const bool normalMapped =
            state.perPixelLighting && GetMap(MaterialMap::Normal) && (strength.weight < 1 || strength.value > 0);
        state.tangents = parallax || normalMapped;
    }
}

void DrawSetup::ChooseSkinning()
{
    const GFXVertexBuffer* vertices = m_inputs.vertexBuffer;
    const uint32_t jointCount = m_inputs.jointMatrices.GetCount();
    m_skinningEnabled = vertices && vertices->Has(VertexComponent::Weights);
    m_cpuSkinned = false;
    m_gpuSkinningEnabled = m_skinningEnabled && m_inputs.options.useVertexPrograms && !m_capabilities.noGPUSkinning &&
                           jointCount <= kMaxProgramJoints &&
                           3 * jointCount + kUniformsBesideJoints < m_capabilities.maxVertexUniformVectors;
    vertexProgramStates.skinningWeights = m_gpuSkinningEnabled ? vertices->GetMaxInfluenceCount() : 0;
}

void DrawSetup::ComputeFragmentProgramStates()
{
    FragmentProgramState& state = fragmentProgramStates;
    state = {};
    state.vertexColor = true;
    state.fog = m_inputs.fog.IsVisible();
    state.alphaTest = !m_capabilities.fixedFunctionPipeline && Context().states.alphaTest;
    m_effectMapFactor = 1;
    m_normalMapFactor = 1;

    const GFXMaterial* material = m_inputs.material;
    if (!material)
        return;

    state.lightMap = vertexProgramStates.lightMap;
    state.fresnelOpacityRising = material->Has(MaterialFlag::FresnelOpacityRising);
    state.fresnelOpacityFalling = material->Has(MaterialFlag::FresnelOpacityFalling);
    state.fresnelColor = material->GetFresnelColor().GetA() != 0 && !pass.additive;

    const bool hasBaseMap = bool(GetMap(MaterialMap::Base));
    state.baseAlphaMasksEffect = hasBaseMap && material->GetAlphaMode() == AlphaMode::MaskEffectMap;
    state.projectiveBaseMap = hasBaseMap && IsProjective(material->GetBaseMapTextureMappingModifier());
    const bool hasEffectMap = ComputeEffectMapStates();
    state.combineMode = uint8_t(hasBaseMap ? ChooseEffectMode(hasEffectMap) : EffectMode::None);

    if (!pass.IsLit())
        return;
    state.specular = !IsBlack(GetSpecularColor());
    if (material->Has(MaterialFlag::PerPixelLighting) && m_inputs.options.perPixelLightingEnabled &&
        (state.specular || !IsBlack(GetDiffuseColor())))
        ComputePerPixelStates();
}

// False when the pass goes without an effect map.
bool DrawSetup::ComputeEffectMapStates()
{
    FragmentProgramState& state = fragmentProgramStates;
    if (!GetMap(MaterialMap::Effect) || m_capabilities.textureUnitCount < 2)
        return false;
    // No combiner masks one map by another.
    if (state.baseAlphaMasksEffect && !m_inputs.options.useFragmentPrograms)
        return false;

    const MaterialOverrides::Weighted& override = m_inputs.overrides.effectBlend;
    const float intensity = m_inputs.material->GetEffectIntensity();
    m_effectMapFactor = override.weight > 0 ? override.Over(intensity) : intensity;
    state.effectFactor = m_effectMapFactor < kFullStrength;
    state.projectiveEffectMap = IsProjective(m_inputs.material->GetEffectMapTextureMappingModifier());
    return true;
}

EffectMode DrawSetup::ChooseEffectMode(bool hasEffectMap) const
{
    const EffectMode mode = m_inputs.material->GetEffectMode();
    if (mode <= EffectMode::Base || mode > EffectMode::Parallax)
        return mode;

    // A burst is light of its own, which must be added only once.
    const bool possible = hasEffectMap && (mode != EffectMode::VertexBlend || m_colorStreamBound) &&
                          (mode != EffectMode::Burst || !pass.additive) &&
                          (mode != EffectMode::Parallax || HasTangents());
    return possible ? mode : EffectMode::Base;
}

void DrawSetup::ComputePerPixelStates()
{
    FragmentProgramState& state = fragmentProgramStates;
    const GFXMaterial& material = *m_inputs.material;
    state.directionalLights = uint8_t(pass.directionalLights.size());
    state.pointLights = uint8_t(pass.pointLights.size());
    state.steppedLighting = material.Has(MaterialFlag::SteppedLighting);
    if (m_capabilities.textureUnitCount < 3)
        return;

    state.specularMap = state.specular && GetMap(MaterialMap::Specular);
    state.specularMapOnBaseCoords = state.specularMap && material.Has(MaterialFlag::SpecularMapUsesBaseMapUV);
    if (!GetMap(MaterialMap::Normal) || !HasTangents())
        return;

    if (const MaterialOverrides::Weighted& override = m_inputs.overrides.normalStrength; override.weight > 0)
        m_normalMapFactor = override.Over(1);
    state.normalFactor = m_normalMapFactor < kFullStrength;
    state.normalMap = m_normalMapFactor > 0;
    if (state.normalMap) {
        const GFXTexture* ownMap = material.GetNormalMap();
        state.twoChannelNormalMap = ownMap && ownMap->HasAlphaChannel();
        state.normalMapOnBaseCoords = material.Has(MaterialFlag::NormalMapUsesBaseMapUV);
    }
}

} // namespace Corvane::EngineCore
