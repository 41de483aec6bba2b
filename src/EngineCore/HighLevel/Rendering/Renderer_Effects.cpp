// What is drawn after the shapes: curves, trails and particles.
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"

namespace Corvane::EngineCore {

namespace {

void DrawTrails(GFXDevice& device, std::span<const VisibleSet::TrailInfo> trails)
{
    GFXEffectPasses& passes = device.GetEffectPasses();
    if (trails.empty() || !passes.BeginTrails())
        return;

    device.SetModelMatrix(Matrix44::Identity(), nullptr);
    for (const VisibleSet::TrailInfo& trail : trails) {
        trail.instance->MarkAsRendered();
        passes.DrawTrail(*trail.instance, trail.fade);
    }
    passes.EndTrails();
}

void DrawParticles(GFXDevice& device, std::span<const VisibleSet::EmitterInfo> emitters)
{
    GFXEffectPasses& passes = device.GetEffectPasses();
    if (emitters.empty() || !passes.BeginParticles())
        return;

    for (const VisibleSet::EmitterInfo& emitter : emitters) {
        emitter.instance->MarkAsRendered();
        const GFXParticleSystem& system = *emitter.instance->GetParticleSystem();
        const ParticleSettings& settings = system.GetSettings();
        const ParticleStyle style{.texture = system.GetTexture(),
                                  .additive = settings.flags.Has(ParticleFlag::Additive),
                                  .localSpace = settings.flags.Has(ParticleFlag::LocalSpace),
                                  .opacity = emitter.fade,
                                  .groundAligned = settings.flags.Has(ParticleFlag::FlatQuads),
                                  .rotating = settings.rotationSpeed != 0};
        if (style.localSpace)
            SetModelMatrix(device, *emitter.object);
        else
            device.SetModelMatrix(Matrix44::Identity(), nullptr);
        passes.DrawParticles(emitter.instance->GetParticles(), style);
    }
    passes.EndParticles();
}

} // namespace

void Renderer::DrawCurves()
{
    GFXEffectPasses& passes = m_device.GetEffectPasses();
    if (m_visibleSet.GetCurves().empty() || !passes.BeginCurves())
        return;

    for (const auto& [object, curve, fade] : m_visibleSet.GetCurves()) {
        SetModelMatrix(m_device, *object);
        passes.DrawCurve(*curve, false, fade);
    }
    passes.EndCurves();
}

// The shapes have left neither material, lights nor projectors in the device.
void Renderer::DrawEffects()
{
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.GetInputs().fog.enabled = false;
    DrawTrails(m_device, m_visibleSet.GetTrails());
    DrawParticles(m_device, m_visibleSet.GetEmitters());
}

} // namespace Corvane::EngineCore
