// One running emitter, owned by an object's sfx attributes. Main thread only.
//
// Each frame publishes the particles of the last step for drawing and starts the next step. That usually runs on the
// updater's thread, so what is drawn is one frame behind.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXEffectInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystem.h"
#include "EngineCore/LowLevel/Graphics/Effects/ParticleSimulation.h"

namespace Corvane::EngineCore {

class GFXParticleSystemInstance final : public GFXEffectInstance {
public:
    GFXParticleSystemInstance();
    ~GFXParticleSystemInstance();

    GFXParticleSystem* GetParticleSystem() const { return m_system; }
    // Stops the emitter unless the system starts automatically.
    void SetParticleSystem(GFXParticleSystem* system);
    EmitterSettings& GetSettings() { return m_settings; }
    const EmitterSettings& GetSettings() const { return m_settings; }

    // No more are born; those that live go on.
    void Pause() { m_paused = true; }
    // They all vanish at once.
    void Stop();
    // Begins anew, with the initial burst unless paused.
    void Reset();

    // Whether any particle lives. `obstacles` may be null, and must outlive the step.
    bool RunOneFrame(float elapsed, const ParticleObstacles* obstacles);

    std::span<const GFXParticle> GetParticles() const { return m_particles; }
    uint32_t GetParticleCount() const { return m_particles.GetCount(); }
    // Null unless the system asks for an isosurface.
    GFXVertexBuffer* GetIsosurfaceVB() const { return m_isosurfaceVB; }

    // False when the record names no system that can be loaded.
    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file) const;
    bool SearchReferencedResources(ResourceSearch& search) const { return search.Visit(m_system); }

private:
    bool AllocParticles();
    void FreeParticles();
    void WaitForStep();
    ParticleStepInputs CollectInputs() const;
    void Advance(float elapsed, const ParticleObstacles* obstacles);
    void Publish(float blend);
    void UpdateBoundingBox(float blend);

    Ref<GFXParticleSystem> m_system;
    EmitterSettings m_settings;
    Array<GFXParticle> m_particles;
    Ref<GFXVertexBuffer> m_isosurfaceVB;
    float m_pendingTime = 0.0f; // not yet simulated
    ParticleSimulation m_simulation;
};

} // namespace Corvane::EngineCore
