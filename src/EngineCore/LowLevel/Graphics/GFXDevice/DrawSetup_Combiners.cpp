// The effect modes as chains of fixed-function texture combiners.
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawSetup.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"

namespace Corvane::EngineCore {
namespace {

using enum CombineSource;

constexpr Combiner Replace(CombineSource source)
{
    return {CombineOperation::Replace, {source, Previous, Previous}};
}

constexpr Combiner Modulate(CombineSource a, CombineSource b)
{
    return {CombineOperation::Modulate, {a, b, Previous}};
}

constexpr Combiner Modulate2X(CombineSource a, CombineSource b)
{
    return {CombineOperation::Modulate2X, {a, b, Previous}};
}

constexpr Combiner Add(CombineSource a, CombineSource b)
{
    return {CombineOperation::Add, {a, b, Previous}};
}

// The alpha of `weight` is the share of `a`.
constexpr Combiner Interpolate(CombineSource a, CombineSource b, CombineSource weight)
{
    return {CombineOperation::Interpolate, {a, b, weight}};
}

// The constant's alpha is the draw's opacity.
constexpr Combiner kTextureOpacity = Modulate(Constant, Texture);
constexpr Combiner kPreviousOpacity = Modulate(Previous, Constant);
constexpr Combiner kLighting = Modulate2X(Previous, Primary);

} // namespace

// Fills the stages one after the other.
class DrawSetup::CombinerChain {
public:
    explicit CombinerChain(DrawSetup& setup)
        : m_setup(setup),
          m_capabilities(setup.m_capabilities),
          m_lightMapped(setup.fragmentProgramStates.lightMap && m_capabilities.combinerLightmap)
    {}

    uint32_t GetStageCount() const { return m_stageCount; }

    bool CanBuild(EffectMode mode) const
    {
        const bool threeUnits = m_capabilities.textureUnitCount >= 3;
        const bool canMix = m_capabilities.combinerCrossbar || threeUnits;
        switch (mode) {
        case EffectMode::Modulate:
        case EffectMode::AlphaMap:
        case EffectMode::Overlay: return !m_lightMapped || threeUnits;
        case EffectMode::VertexBlend:
        case EffectMode::Decal: return !m_lightMapped && canMix;
        case EffectMode::Additive:
        case EffectMode::Burst: return !m_lightMapped && m_capabilities.combinerLightmap && canMix;
        case EffectMode::Distortion: return m_capabilities.combinerBlendFactor && threeUnits;
        case EffectMode::Parallax: return false;
        default: return true;
        }
    }

    void Build(EffectMode mode)
    {
        switch (mode) {
        case EffectMode::None: return AddWhite(Modulate2X(AddLighting(), Texture), kTextureOpacity);
        case EffectMode::Base: return AddLitBase();
        case EffectMode::Modulate:
            AddMap(MaterialMap::Base, Modulate(AddLighting(), Texture), kTextureOpacity);
            return AddMap(MaterialMap::Effect, Modulate2X(Previous, Texture), Replace(Previous));
        case EffectMode::VertexBlend:
            return MixThenLight(Interpolate(Texture0, Texture1, Primary), Interpolate(Previous, Texture, Primary));
        case EffectMode::Decal:
            return MixThenLight(Interpolate(Texture1, Texture0, Texture1), Interpolate(Texture, Previous, Texture));
        case EffectMode::Distortion: return AddDistortion();
        case EffectMode::Additive:
        case EffectMode::Burst: return MixThenLight(Add(Texture0, Texture1), Add(Texture, Previous));
        case EffectMode::AlphaMap:
            AddLitBase();
            return AddMap(MaterialMap::Effect, Replace(Previous), Modulate(Previous, Texture));
        case EffectMode::Overlay:
            AddLitBase();
            return AddMap(MaterialMap::Effect, Interpolate(Previous, Texture, Previous), Modulate(Previous, Texture));
        default: Log::Warning(LogCategory::Rendering, "FFP : Material texture combinaison not currently supported");
        }
    }

    // For hardware without combiners.
    void BuildSingleTexture()
    {
        m_setup.SetupMapStage(MaterialMap::Base, m_stageCount++);
        if (m_capabilities.combinerModulate2X)
            Context().stages[0].color.operation = CombineOperation::Modulate2X;
    }

private:
    void Finish(const Combiner& color, const Combiner& alpha)
    {
        TextureStage& stage = Context().stages[m_stageCount++];
        stage.color = color;
        stage.alpha = alpha;
    }

    void AddMap(MaterialMap map, const Combiner& color, const Combiner& alpha)
    {
        m_setup.SetupMapStage(map, m_stageCount);
        Finish(color, alpha);
    }

    // A stage combines only while it has a texture.
    void AddWhite(const Combiner& color, const Combiner& alpha)
    {
        m_setup.SetupWhiteTextureStage(m_stageCount);
        Finish(color, alpha);
    }

    // Adds the light map, if there is one, and says where the next stage finds the light.
    CombineSource AddLighting()
    {
        if (!m_lightMapped)
            return Primary;
        m_setup.SetupLightMapStage(m_stageCount);
        Finish(Add(Primary, Texture), Replace(Primary));
        return Previous;
    }

    void AddLitBase() { AddMap(MaterialMap::Base, Modulate2X(AddLighting(), Texture), kTextureOpacity); }

    // A crossbar lets the first stage read both maps, which saves a unit.
    void MixThenLight(const Combiner& withCrossbar, const Combiner& without)
    {
        if (m_capabilities.combinerCrossbar) {
            AddMap(MaterialMap::Base, withCrossbar, Replace(Texture0));
            AddMap(MaterialMap::Effect, kLighting, kPreviousOpacity);
        } else {
            AddMap(MaterialMap::Base, Replace(Texture), Replace(Texture));
            AddMap(MaterialMap::Effect, without, Replace(Previous));
            AddWhite(kLighting, kPreviousOpacity);
        }
    }

    void AddDistortion()
    {
        if (AddLighting() == Primary)
            AddWhite(Replace(Primary), Replace(Constant));
        AddMap(MaterialMap::Base, Modulate2X(Previous, Texture), Modulate(Texture, Previous));

        const float amount = m_setup.m_inputs.material->GetEffectIntensity();
        Context().stages[m_stageCount].constant = {amount, -amount, -amount, amount};
        AddMap(MaterialMap::Effect, {CombineOperation::BlendByConstant}, Replace(Previous));
    }

    DrawSetup& m_setup;
    const GFXDeviceCapabilities& m_capabilities;
    bool m_lightMapped;
    uint32_t m_stageCount = 0;
};

void DrawSetup::SetupTextureCombiners()
{
    GFXDeviceContext& context = Context();
    context.states.textureEnvironmentColor = GFXColor(0, 0, 0, m_opacity);

    CombinerChain chain(*this);
    uint8_t& mode = fragmentProgramStates.combineMode;
    if (m_capabilities.textureCombiners) {
        if (!chain.CanBuild(EffectMode(mode)))
            mode = uint8_t(EffectMode::Base);
        chain.Build(EffectMode(mode));
    } else if (EffectMode(mode) != EffectMode::None) {
        chain.BuildSingleTexture();
    }
    context.ClearStagesFrom(chain.GetStageCount());
}

} // namespace Corvane::EngineCore
