// The working side of an emitter: the particles that are being moved, apart from those that are being drawn.
// While a step is queued or running it belongs to the updater's thread, and otherwise to the main thread.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticle.h"
#include "EngineCore/LowLevel/Graphics/Effects/ParticleIsosurface.h"
#include "EngineCore/LowLevel/Graphics/Effects/ParticleSettings.h"

#include <atomic>

namespace Corvane::EngineCore {

class ParticleObstacles;

// What is particular to one emitter of a system.
struct EmitterSettings {
    static constexpr float kUnitSpeedFactor = 8.0f; // what scripts call 1

    Vector3 translation; // in the object's frame
    Quaternion rotation;
    float generationRate = 1.0f; // 0 to 1
    float uniformScale = 1.0f;
    float lifeTimeFactor = 1.0f;                 // at least 0.0001
    float initialSpeedFactor = kUnitSpeedFactor; // units per second
};

// Everything that a step reads. It is a copy, so the main thread may change or free the originals meanwhile.
struct ParticleStepInputs {
    ParticleSettings system;
    EmitterSettings emitter;
    Matrix44 pointToWorld;
    Matrix44 directionToWorld; // without the object's scale
    Box bounds;                // of the particles that are being drawn
    const ParticleObstacles* obstacles = nullptr;
    float elapsed = 0.0f;
    bool hasSystem = true; // without one, the system's settings are only defaults
    bool emitting = true;
};

class ParticleSimulation {
public:
    enum class State : uint8_t { Idle, Stepping, Done };

    // The hand-over between the threads: Done is set after a step's last write.
    State GetState() const { return m_state.load(std::memory_order_acquire); }
    void SetState(State state) { m_state.store(state, std::memory_order_release); }

    bool Allocate(uint16_t capacity);
    void Free();

    void SetInputs(const ParticleStepInputs& inputs) { m_inputs = inputs; }
    // Drops all particles and, when emitting, gives birth to the initial burst.
    void Restart();
    void UpdateParticles();

    std::span<const GFXParticle> GetParticles() const { return m_particles; }
    ParticleIsosurface& GetIsosurface() { return m_isosurface; }

private:
    bool IsFull() const { return m_particles.GetCount() == m_particles.GetCapacity(); }
    void EmitParticles();
    void SpawnParticle();

    ParticleStepInputs m_inputs;
    Array<GFXParticle> m_particles;
    ParticleIsosurface m_isosurface;
    float m_emissionTime = 0.0f;  // not yet turned into particles
    float m_emissionDelay = 0.0f; // keeps emitters that start together out of step
    std::atomic<State> m_state = State::Idle;
};

} // namespace Corvane::EngineCore
