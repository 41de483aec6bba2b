#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXShadowPasses.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/PassGeometry.h"

namespace Corvane::EngineCore {

namespace {

using enum SpecialFragmentProgram;

constexpr float kMinFilterStep = 1e-10f;

// From clip space to texture coordinates.
constexpr Matrix44 kBias = Matrix44::FromRows({0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 1}, {0.5f, 0.5f, 0});

struct ShadowProgram {
    SpecialFragmentProgram plain;
    SpecialFragmentProgram lit;
};

constexpr ShadowProgram kEightSamples{ShadowEightSamples, LitShadowEightSamples};
constexpr ShadowProgram kFourSamples{ShadowFourSamples, LitShadowFourSamples};
constexpr ShadowProgram kRanged{RangedShadow, LitRangedShadow};
constexpr ShadowProgram kByMapCount[] = {
    {ShadowOneMap, LitShadowOneMap},
    {ShadowTwoMaps, LitShadowTwoMaps},
    {ShadowThreeMaps, LitShadowThreeMaps},
    {ShadowFourMaps, LitShadowFourMaps},
};

void SetCombinersToMap(TextureStage& stage)
{
    stage.generation = ProgramTexGen::EyeLinear;
    stage.color = {CombineOperation::Replace, {CombineSource::Texture}};
    stage.alpha = {CombineOperation::Replace, {CombineSource::Primary}};
}

} // namespace

uint32_t GFXShadowPasses::CountMaps() const
{
    const auto& cascades = m_device.GetInputs().shadows.cascades;
    const auto isEmpty = [](const ShadowSettings::Cascade& cascade) {
        return !cascade.platformMap && !cascade.depthTexture && !cascade.texture;
    };
    return uint32_t(std::ranges::find_if(cascades, isEmpty) - cascades.begin());
}

void GFXShadowPasses::BeginPass()
{
    GFXDeviceContext& context = m_device.GetContext();
    DrawInputs& inputs = m_device.GetInputs();
    context.Reset();
    m_device.SetupViewport(1);
    context.projection = inputs.projection;
    context.view = inputs.view;
    inputs.shadows.receiverPass = true;

    RenderStates& states = context.states;
    states.polygonOffsetFill = true;
    states.polygonOffset = -1;
    states.cull = true;
    states.blend = true;
    states.blendFactors = {BlendFactor::Zero, BlendFactor::SourceColor};
    states.fog = true;
    states.fogDensity = inputs.fog.density;
    states.fogColor = inputs.fog.color;
    states.currentColor = GFXColor::Black();
}

void GFXShadowPasses::SetupProjectedTextureStage(const GFXTexture& texture, uint32_t index)
{
    GFXDeviceContext& context = m_device.GetContext();
    context.ClearStagesFrom(index);
    TextureStage& stage = context.stages[index];
    stage.texture = texture.GetDeviceHandle();
    stage.sampler = kClampedLinear;
    SetCombinersToMap(stage);
}

void GFXShadowPasses::SetupProjectedRenderMapStage(const GFXTexture& depthTexture, uint32_t index)
{
    constexpr Sampler kClampedNearest{TextureAddress::Clamp, TextureAddress::Clamp};
    GFXDeviceContext& context = m_device.GetContext();
    context.ClearStagesFrom(index);
    TextureStage& stage = context.stages[index];
    stage.texture = depthTexture.GetDeviceHandle();
    stage.sampler = kClampedNearest;
    if (!m_device.GetCapabilities().textureCombiners)
        return;

    // Without programs, the next stage adds the shadow colour to the result of the comparison.
    stage.depthCompare = true;
    SetCombinersToMap(stage);
    TextureStage& tint = context.stages[index + 1];
    tint.texture = m_device.GetResources().GetWhiteTexture()->GetDeviceHandle();
    tint.sampler = kClampedNearest;
    tint.color = {CombineOperation::Add, {CombineSource::Previous, CombineSource::Constant}};
    tint.alpha = {};
    context.states.textureEnvironmentColor = m_device.GetInputs().shadows.color;
}

bool GFXShadowPasses::BeginProjectedMapPass()
{
    BeginPass();
    for (uint32_t index = 0, count = CountMaps(); index < count; ++index) {
        const ShadowSettings::Cascade& cascade = m_device.GetInputs().shadows.cascades[index];
        if (cascade.platformMap)
            continue; // no host can sample one
        if (cascade.depthTexture)
            SetupProjectedRenderMapStage(*cascade.depthTexture, index);
        else
            SetupProjectedTextureStage(*cascade.texture, index);
    }
    return true;
}

void GFXShadowPasses::EndProjectedMapPass()
{
    for (TextureStage& stage : m_device.GetContext().stages)
        stage.depthCompare = false;
    m_device.GetInputs().shadows.receiverPass = false;
}

void GFXShadowPasses::SetupReceiver()
{
    GFXDeviceContext& context = m_device.GetContext();
    context.model = m_device.GetModelMatrix();
    context.states.cullFace = context.model.Determinant33() < 0 ? CullFace::Front : CullFace::Back;
    m_device.GetDrawSetup().SetupVertexStates();
}

void GFXShadowPasses::DrawProjectedMapReceiver(bool generic, const ShadowLight& light)
{
    const uint32_t mapCount = CountMaps();
    if (mapCount == 0 && !generic)
        return;

    GFXDeviceContext& context = m_device.GetContext();
    DrawSetup& setup = m_device.GetDrawSetup();
    SetupReceiver();
    for (uint32_t index = 0; index < mapCount; ++index) {
        context.stages[index].generationMatrix = m_device.GetInputs().shadows.cascades[index].matrix;
        setup.vertexProgramStates.texGen[index] = ProgramTexGen::EyeLinear;
    }

    // The generic pair need not link, because the shadow programs take its place.
    const GFXDeviceCapabilities& capabilities = m_device.GetCapabilities();
    const bool selected = setup.SelectPrograms();
    if (capabilities.programLinking ? context.vertexProgram != nullptr : selected && setup.vertexProgramStates.fog) {
        if (capabilities.fragmentProgramsAvailable && !generic)
            BindShadowPrograms(mapCount, light);
        m_device.DriverDrawPrimitives();
    }
    setup.ResetDrawStates();
}

void GFXShadowPasses::BindShadowPrograms(uint32_t mapCount, const ShadowLight& light)
{
    GFXDeviceContext& context = m_device.GetContext();
    const ShadowSettings& shadows = m_device.GetInputs().shadows;
    const auto& cascades = shadows.cascades;
    const auto vertex =
        SpecialVertexProgram(uint32_t(SpecialVertexProgram::ShadowOneMap) + 2 * (mapCount - 1) + shadows.normalAware);

    const auto bind = [&](const ShadowProgram& program, std::initializer_list<Vector4> constants) {
        if (!m_device.GetDrawSetup().BindSpecialPrograms(vertex, shadows.normalAware ? program.lit : program.plain))
            return false;
        uint32_t slot = 0;
        for (; slot < constants.size(); ++slot)
            context.SetFragmentProgramConstant(slot, FragmentUniform::Custom0 + slot, constants.begin()[slot]);
        if (shadows.normalAware)
            context.SetFragmentProgramConstant(slot, FragmentUniform::LightDir0, {-light.direction, 0});
        return true;
    };

    const Vector4 color{shadows.color.ToVector4().XYZ(), 1};
    const Vector4 fade{shadows.fadeDistance, Math::InvIfNotNull(shadows.maxDistance - shadows.fadeDistance), 0, 0};
    const Vector4 splits{cascades[0].splitDistance, cascades[1].splitDistance, cascades[2].splitDistance,
                         cascades[3].splitDistance};
    const float texel = cascades[0].depthTexture ? Math::InvIfNotNull(cascades[0].depthTexture->GetWidth()) : 0;
    const Vector4 filter{shadows.filterRadius * texel, 2, -1, texel};

    // If nothing can be bound, nothing is drawn.
    context.linkedProgram = nullptr;
    if (mapCount == ShadowSettings::kCascadeCount && filter.x > kMinFilterStep) {
        const bool bound =
            shadows.filterSampleCount == 8
                ? bind(kEightSamples,
                       {color, splits, fade, filter, {1, 1, 0, 0}, {-1, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0}})
                : bind(kFourSamples, {color, splits, fade, filter, {1, 1, 0, 0}, {-1, 1, 0, 0}});
        if (bound)
            return;
    }
    if (mapCount > 1)
        bind(kByMapCount[mapCount - 1], {color, splits, fade, {1, 1, 0.1f, -0.5f}});
    else if (light.range > 0)
        bind(kRanged, {color, fade, {light.position, light.range}, {1, 0.00005f, 0.1f, -0.5f}});
    else
        bind(kByMapCount[0], {color, fade, {1, 0.001f, 0.1f, -0.5f}});
}

bool GFXShadowPasses::BeginScreenSpaceShadowPass()
{
    const GFXTexture* mask = m_device.GetInputs().shadows.cascades[0].texture.Get();
    if (!mask)
        return false;

    BeginPass();
    m_screenProjection = m_device.GetViewMatrix() * m_device.GetProjectionMatrix() * kBias;
    SetupProjectedTextureStage(*mask, 0);
    return true;
}

void GFXShadowPasses::DrawScreenSpaceShadowReceiver()
{
    DrawSetup& setup = m_device.GetDrawSetup();
    SetupReceiver();
    m_device.GetContext().stages[0].generationMatrix = (m_device.GetModelMatrix() * m_screenProjection).Transposed();
    setup.vertexProgramStates.texGen[0] = ProgramTexGen::EyeLinear;
    if (setup.SelectPrograms())
        m_device.DriverDrawPrimitives();
    setup.ResetDrawStates();
}

void GFXShadowPasses::EndScreenSpaceShadowPass()
{
    m_device.GetInputs().shadows.receiverPass = false;
}

} // namespace Corvane::EngineCore
