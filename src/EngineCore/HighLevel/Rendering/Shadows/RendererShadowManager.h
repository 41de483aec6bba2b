// Dynamic shadows. For each light that casts them, the depth of the casters goes into shadow maps, and the receivers
// are then drawn a second time over the opaque scene, darkened where the maps say so.
//
// OpenGL ES gets hard shadows from one map per directional light, and only with depth textures. Cascades, soft shadows,
// filtering and point lights are for desktop back ends. Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/RenderInfo.h"
#include "EngineCore/HighLevel/Rendering/Shadows/ShadowSource.h"
#include "EngineCore/HighLevel/Rendering/Shadows/SoftShadowMask.h"

namespace Corvane::EngineCore {

class RendererShadowManager {
public:
    explicit RendererShadowManager(GFXDevice& device);
    RendererShadowManager(const RendererShadowManager&) = delete;
    ~RendererShadowManager();

    // Settings. They take effect with the next shadows that are drawn.
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }
    void SetBufferSize(uint16_t size);
    void SetBufferCount(uint16_t count);
    void SetCascadesEnabled(bool enabled) { m_cascadesAllowed = enabled; }
    void SetScreenSpaceBlurEnabled(bool enabled) { m_blurAllowed = enabled; }
    void SetConstantSamplingEnabled(bool enabled) { m_constantSampling = enabled; }
    void SetPCFSampleCount(uint16_t count);

    // The candidates of one main view.
    void ClearFrameLists();
    void AddCaster(Object& object) { m_casters.Add(&object); }
    void AddReceiver(Object& object) { m_receivers.Add(&object); }
    void AddLight(const Object& object) { m_lights.Add(&object); }

    // Between the opaque and the blended shapes. False when nothing was drawn, or not everything.
    bool Render(const ScenePass& pass);

    // Those of the last Render.
    std::span<const ShadowSource> GetSources() const { return {m_sources.GetData(), m_sourceCount}; }

private:
    struct ShadowMap {
        Ref<GFXTexture> texture;
        uint32_t framebuffer = 0;
    };

    static constexpr uint16_t kDefaultMapSize = 512;

    // Modes and maps.
    bool IsDesktopBackEnd() const;
    bool UpdateMode();
    bool CreateShadowTextures();
    bool CreateShadowTexture(ShadowMap& map);
    void DestroyShadowTextures();

    // Sources.
    bool BuildShadowSources(const ScenePass& pass);
    void AddPointLightSources(const ScenePass& pass, const Object& light);
    ShadowSource* AddSource(const ScenePass& pass, const Object& light, ShadowSource::Kind kind,
                            const Quaternion& rotation);
    bool BuildReceiverEntries(const ScenePass& pass);
    void AddReceiverEntries(const ScenePass& pass, Object& receiver);

    // Passes.
    bool RenderSource(const ScenePass& pass, const ShadowSource& source);
    bool RenderCasters(const ScenePass& pass, const ShadowSource& source, uint32_t sliceIndex);
    void RenderCaster(const ScenePass& pass, const Object& caster, float depthBias);
    void SetupCasterMaterial(const GFXMeshInstance& instance, uint32_t subset);
    void RenderReceivers(const ScenePass& pass, const ShadowSource& source);
    void BindReceiver(const RenderInfo& entry);
    void RenderSoftShadowDepth();
    void ApplySoftShadows();

    GFXDevice& m_device;
    Ref<GFXMaterial> m_casterMaterial;
    ShadowMap m_maps[ShadowSource::kMaxSlices];
    SoftShadowMask m_softMask{m_device};

    // What is asked for.
    bool m_enabled = true;
    bool m_cascadesAllowed = true;
    bool m_blurAllowed = true;
    bool m_constantSampling = false;
    uint8_t m_sampleCount = 4;
    uint8_t m_requestedCascadeCount = ShadowSource::kMaxSlices;
    uint16_t m_requestedMapSize = kDefaultMapSize;

    // What is in use.
    bool m_cascadesActive = false;
    bool m_softActive = true;
    uint8_t m_cascadeCount = ShadowSource::kMaxSlices;
    uint16_t m_mapSize = kDefaultMapSize;

    // Of one frame. All keep their storage, and so do the sources beyond the count.
    Array<Object*> m_casters;
    Array<Object*> m_receivers;
    Array<const Object*> m_lights;
    Array<RenderInfo> m_receiverEntries; // each subset once, however many sources reach it
    Array<ShadowSource> m_sources;
    uint32_t m_sourceCount = 0;
    ShadowSource::Scratch m_scratch;
};

} // namespace Corvane::EngineCore
