// Drawing the casters into the maps, and the receivers with them.
#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/Shadows/RendererShadowManager.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kMinFogDensity = 0.001f;
constexpr GFXColor kUnshadowed{0xFFFFFF00};

// Away from the light, so that a surface does not shadow itself.
constexpr float kPointLightBias = -1;
constexpr float kDirectionalBias = -2;

// The base map whose alpha cuts holes into the subset's shadow, if there is one.
GFXTexture* FindCutoutMap(const GFXMeshInstance& instance, uint32_t subset, float time)
{
    const GFXMaterial& material = *instance.GetMaterial(subset);
    if (material.GetEffectMode() == EffectMode::None || material.GetAlphaMode() > AlphaMode::Test)
        return nullptr;

    GFXTexture* map = instance.GetOverriddenBaseMapTexture(subset, time);
    if (!map)
        map = material.GetBaseMap(time);
    return map && map->HasAlphaChannel() ? map : nullptr;
}

ShadowLight SeeFromCamera(const ShadowSource& source, const Matrix44& view)
{
    if (source.kind == ShadowSource::Kind::PointFace)
        return {.position = view.TransformCoord(source.position), .range = source.range};
    return {.direction = view.TransformNormal(source.direction).Normalized()};
}

} // namespace

bool RendererShadowManager::Render(const ScenePass& pass)
{
    const GFXDeviceCapabilities& can = m_device.GetCapabilities();
    if (!m_enabled || !can.hardwareRendering || !can.depthTextures || !m_casterMaterial || m_casters.IsEmpty() ||
        m_receivers.IsEmpty() || m_lights.IsEmpty())
        return false;
    if (!UpdateMode() || !BuildShadowSources(pass) || !BuildReceiverEntries(pass))
        return false;

    const SceneEnvironment& environment = pass.scene.GetEnvironment();
    ShadowSettings& settings = m_device.GetInputs().shadows;
    settings.color = environment.shadowAmbientColor;
    settings.fadeDistance = environment.quality.dynamicShadowsFadeDistance;
    settings.maxDistance = environment.quality.dynamicShadowsMaxDistance;
    settings.normalAware = environment.shadowOption == SceneEnvironment::kShadowOptionNormalAware;
    settings.filterSampleCount = m_sampleCount;

    // Shadows multiply, so they fade out in white fog.
    FogSettings& fog = m_device.GetInputs().fog;
    const ScopedValue whiteFog(fog, {.enabled = true,
                                     .color = GFXColor::White(),
                                     .density = std::max(fog.density, kMinFogDensity),
                                     .start = fog.start,
                                     .end = fog.end});
    m_device.RemoveAllLights();

    m_softActive = m_softActive && m_softMask.Adjust();
    if (m_softActive)
        RenderSoftShadowDepth();

    bool complete = true;
    for (const ShadowSource& source : GetSources())
        complete &= RenderSource(pass, source);

    if (m_softActive)
        ApplySoftShadows();
    return complete;
}

bool RendererShadowManager::RenderSource(const ScenePass& pass, const ShadowSource& source)
{
    if (source.receivers.IsEmpty())
        return true;
    for (uint32_t slice = 0; slice < source.sliceCount; ++slice) {
        if (!RenderCasters(pass, source, slice))
            return false;
    }
    RenderReceivers(pass, source);
    return true;
}

bool RendererShadowManager::RenderCasters(const ScenePass& pass, const ShadowSource& source, uint32_t sliceIndex)
{
    // There is no drawing it elsewhere: the target holds the frame, and depth cannot be copied.
    if (!m_device.BeginRenderToTexture(m_maps[sliceIndex].framebuffer))
        return false;

    const ShadowSource::Slice& slice = source.slices[sliceIndex];
    const ScopedCameraMatrices matrices(m_device);
    const ScopedViewport wholeMap(*m_device.GetRenderTarget());

    // The pass before may have left this very map bound.
    m_device.GetContext().Reset();
    m_device.Clear(false, true, true, GFXColor::White());
    m_device.SetColorWriteEnable(false);
    m_device.SetDepthTestAndWriteEnable(true, true);
    m_device.SetViewMatrix(slice.view, nullptr);
    m_device.SetProjectionMatrix(slice.projection);
    m_device.SetMaterial(m_casterMaterial);
    m_device.ResetMaterialOverrides();

    const float bias = source.kind == ShadowSource::Kind::PointFace ? kPointLightBias : kDirectionalBias;
    for (const Object* caster : source.casters) {
        if (caster->IsInFrustum(slice.frustum))
            RenderCaster(pass, *caster, bias);
    }

    m_casterMaterial->SetBaseMap({});
    m_device.EndRenderToTexture();
    return true;
}

void RendererShadowManager::RenderCaster(const ScenePass& pass, const Object& caster, float depthBias)
{
    GFXMeshInstance* instance = FindMeshInstance(caster);
    if (!instance)
        return;

    SetModelMatrix(m_device, caster);
    const float screenSize = pass.view.ComputeScreenSize(caster.GetBoundingBox());
    const GFXMesh& mesh = *instance->GetMesh();
    for (uint32_t i = 0; i < mesh.GetSubsetCount(); ++i) {
        if (!ShowsWith(*instance, i, MaterialFlag::CastsDynamicShadows))
            continue;
        SetupCasterMaterial(*instance, i);
        SetupSkinning(m_device, *instance, *mesh.GetSubset(i));
        BindPlainGeometry(m_device, *mesh.GetSubset(i), screenSize);
        m_device.DrawPrimitives({.opacity = instance->GetOpacity() / 255.0f, .depthBias = depthBias});
    }
}

// Takes over whatever of the subset's material shapes its outline.
void RendererShadowManager::SetupCasterMaterial(const GFXMeshInstance& instance, uint32_t subset)
{
    const GFXMaterial& material = *instance.GetMaterial(subset);
    GFXTexture* cutout = FindCutoutMap(instance, subset, m_device.GetCurrentTime());

    GFXMaterial& caster = *m_casterMaterial;
    caster.SetTwoSided(material.Has(MaterialFlag::TwoSided));
    caster.SetBaseMap(cutout);
    caster.SetEffectMode(cutout ? EffectMode::Base : EffectMode::None);
    caster.SetTextureFilteringMode(material.GetTextureFilteringMode());

    const float weight = cutout ? instance.GetOverriddenAlphaRefFactor(subset) : 0;
    const float threshold =
        Math::Lerp<float>(material.GetOpacityThreshold(), instance.GetOverriddenAlphaRef(subset) * 255, weight);
    caster.SetOpacityThreshold(Saturate<uint8_t>(threshold));

    if (const TextureMappingModifier* modifier = material.GetBaseMapTextureMappingModifier(); cutout && modifier)
        caster.CreateBaseMapTextureMappingModifier() = *modifier;
    else
        caster.DestroyBaseMapTextureMappingModifier();
}

void RendererShadowManager::BindReceiver(const RenderInfo& entry)
{
    SetModelMatrix(m_device, *entry.object);
    SetupSkinning(m_device, *entry.instance, *entry.subset);
    BindPlainGeometry(m_device, *entry.subset, entry.screenSize);
    m_device.SetMaterial(nullptr);
}

void RendererShadowManager::RenderReceivers(const ScenePass& pass, const ShadowSource& source)
{
    auto& cascades = m_device.GetInputs().shadows.cascades;
    for (uint32_t i = 0; i < source.sliceCount; ++i) {
        cascades[i].depthTexture = m_maps[i].texture;
        cascades[i].splitDistance = source.slices[i].splitDistance;
    }

    if (m_softActive)
        m_device.BeginRenderToTexture(m_softMask.GetFramebuffer());

    if (GFXShadowPasses& passes = m_device.GetShadowPasses(); passes.BeginProjectedMapPass()) {
        m_device.SetColorWriteEnable(true);
        m_device.SetDepthTestAndWriteEnable(true, false);
        const ShadowLight light = SeeFromCamera(source, pass.view.GetViewMatrix());
        for (uint32_t entry : source.receivers) {
            BindReceiver(m_receiverEntries[entry]);
            for (uint32_t i = 0; i < source.sliceCount; ++i)
                cascades[i].matrix = (m_device.GetModelMatrix() * source.slices[i].toTexture).Transposed();
            passes.DrawProjectedMapReceiver(false, light);
        }
        passes.EndProjectedMapPass();
    }

    if (m_softActive)
        m_device.EndRenderToTexture();
    cascades = {};
}

// The mask needs the receivers' depth, so that only the nearest of them darkens it.
void RendererShadowManager::RenderSoftShadowDepth()
{
    m_softActive = m_device.BeginRenderToTexture(m_softMask.GetFramebuffer());
    if (!m_softActive)
        return;

    m_device.Clear(true, true, true, kUnshadowed);
    if (GFXShadowPasses& passes = m_device.GetShadowPasses(); passes.BeginProjectedMapPass()) {
        m_device.SetColorWriteEnable(false);
        m_device.SetDepthTestAndWriteEnable(true, true);
        for (const RenderInfo& entry : m_receiverEntries) {
            BindReceiver(entry);
            passes.DrawProjectedMapReceiver(true);
        }
        passes.EndProjectedMapPass();
    }
    m_device.EndRenderToTexture();
}

void RendererShadowManager::ApplySoftShadows()
{
    m_softMask.Blur();

    const ScopedValue mask(m_device.GetInputs().shadows.cascades[0].texture, m_softMask.GetTexture());
    GFXShadowPasses& passes = m_device.GetShadowPasses();
    if (!passes.BeginScreenSpaceShadowPass())
        return;

    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    for (const RenderInfo& entry : m_receiverEntries) {
        BindReceiver(entry);
        passes.DrawScreenSpaceShadowReceiver();
    }
    passes.EndScreenSpaceShadowPass();
}

} // namespace Corvane::EngineCore
