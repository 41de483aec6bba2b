#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"

#include "EngineCore/LowLevel/Core/Math/Transform.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemUpdater.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"
#include "EngineCore/LowLevel/Resource/ResourceField.h"

namespace Corvane::EngineCore {

namespace {

using State = ParticleSimulation::State;

// From the transform's current values; its cached matrix may be a frame old.
Matrix44 LocalToGlobalMatrix(const Transform& transform, TransformParts parts)
{
    TransformParts axisParts = parts;
    axisParts.translate = false;
    const auto axis = [&](const Vector3& unit) { return transform.LocalToGlobal(unit, axisParts); };
    return Matrix44::FromRows(axis(Vector3::UnitX()), axis(Vector3::UnitY()), axis(Vector3::UnitZ()),
                              transform.LocalToGlobal(Vector3::Zero(), parts));
}

} // namespace

GFXParticleSystemInstance::GFXParticleSystemInstance() = default;

GFXParticleSystemInstance::~GFXParticleSystemInstance()
{
    WaitForStep();
}

void GFXParticleSystemInstance::SetParticleSystem(GFXParticleSystem* system)
{
    if (system == m_system)
        return;
    WaitForStep();
    m_system = system;
    if (system && !system->GetSettings().flags.Has(ParticleFlag::AutoStart))
        Stop();
}

void GFXParticleSystemInstance::Stop()
{
    m_paused = m_resetPending = true;
    m_particles.RemoveAll();
}

void GFXParticleSystemInstance::Reset()
{
    WaitForStep();
    m_simulation.SetInputs(CollectInputs());
    m_simulation.Restart();
    Publish(1.0f);
    m_pendingTime = 0.0f;
    m_resetPending = false;
}

bool GFXParticleSystemInstance::RunOneFrame(float elapsed, const ParticleObstacles* obstacles)
{
    if (!m_system || m_system->GetSettings().maxParticleCount == 0) {
        FreeParticles();
    } else if (m_system->GetSettings().maxParticleCount != m_particles.GetCapacity()) {
        if (AllocParticles())
            Reset();
    } else if (m_resetPending) {
        Reset();
    } else {
        Advance(elapsed, obstacles);
    }
    return !m_particles.IsEmpty();
}

void GFXParticleSystemInstance::Advance(float elapsed, const ParticleObstacles* obstacles)
{
    m_pendingTime += elapsed;
    const State state = m_simulation.GetState();
    if (state == State::Stepping)
        return;
    if (state == State::Done)
        Publish(elapsed);
    if (m_paused && m_particles.IsEmpty()) {
        m_pendingTime = 0.0f;
        return;
    }

    ParticleStepInputs inputs = CollectInputs();
    inputs.elapsed = m_pendingTime;
    inputs.obstacles = obstacles;
    m_simulation.SetInputs(inputs);

    if (inputs.system.flags.HasAny({ParticleFlag::StepOnMainThread, ParticleFlag::CollideWithColliders})) {
        m_simulation.UpdateParticles();
        Publish(elapsed);
    } else if (auto* updater = GFXContext::Get().particleUpdater; !updater || !updater->QueueStep(m_simulation)) {
        return; // a later frame makes up for the time
    }
    m_pendingTime = 0.0f;
}

ParticleStepInputs GFXParticleSystemInstance::CollectInputs() const
{
    ParticleStepInputs inputs;
    if (m_system)
        inputs.system = m_system->GetSettings();
    inputs.emitter = m_settings;
    if (const Transform* transform = GetTransform()) {
        inputs.pointToWorld = LocalToGlobalMatrix(*transform, TransformParts::Point());
        inputs.directionToWorld = LocalToGlobalMatrix(*transform, TransformParts::Direction());
    }
    inputs.bounds = m_boundingBox;
    inputs.hasSystem = m_system != nullptr;
    inputs.emitting = m_system && !m_paused;
    return inputs;
}

void GFXParticleSystemInstance::Publish(float blend)
{
    m_particles.RemoveAll();
    m_particles.Append(m_simulation.GetParticles());
    UpdateBoundingBox(blend);
    if (m_isosurfaceVB)
        m_simulation.GetIsosurface().CopyTo(*m_isosurfaceVB);
    m_simulation.SetState(State::Idle);
}

void GFXParticleSystemInstance::UpdateBoundingBox(float blend)
{
    if (m_particles.IsEmpty()) {
        m_boundingBox.min = m_boundingBox.max = ToWorld(m_settings.translation);
        return;
    }
    const bool local = m_system && m_system->GetSettings().flags.Has(ParticleFlag::LocalSpace);
    const auto positionOf = [&](uint32_t i) {
        return local ? ToWorld(m_particles[i].position) : m_particles[i].position;
    };

    Box sampled = {positionOf(0), positionOf(0)};
    for (int i = 0; i < kBoxSampleCount; ++i)
        sampled.Extend(positionOf(DrawSampleIndex(m_particles.GetCount())));
    BlendBoundingBox(sampled, blend);
}

bool GFXParticleSystemInstance::AllocParticles()
{
    FreeParticles();
    const ParticleSettings& system = m_system->GetSettings();
    if (!m_simulation.Allocate(system.maxParticleCount) || !m_particles.Reserve(system.maxParticleCount))
        return false;
    if (system.flags.Has(ParticleFlag::Isosurface) && m_simulation.GetIsosurface().Create()) {
        m_isosurfaceVB =
            GFXVertexBuffer::Create(GFXVertexFormat::PNT, BufferUsage::Dynamic, ParticleIsosurface::kMaxVertexCount);
    }
    return true;
}

void GFXParticleSystemInstance::FreeParticles()
{
    WaitForStep();
    m_simulation.Free();
    m_simulation.SetState(State::Idle);
    m_particles.RemoveAll(true);
    m_isosurfaceVB = nullptr;
}

void GFXParticleSystemInstance::WaitForStep()
{
    // The updater leaves no step unfinished when it goes.
    if (m_simulation.GetState() == State::Stepping)
        GFXContext::Get().particleUpdater->WaitForStep(m_simulation);
}

bool GFXParticleSystemInstance::Load(File& file)
{
    const FileSection section(file);
    if (!section)
        return false;
    Ref<GFXParticleSystem> system;
    file >> Spare<uint8_t>() >> system >> m_settings.translation >> m_settings.rotation;
    if (system)
        SetParticleSystem(system);
    return system && !file.HasOverrun();
}

bool GFXParticleSystemInstance::Save(File& file) const
{
    const FileSection section(file);
    file << kRecordVersion << m_system << m_settings.translation << m_settings.rotation;
    return bool(section);
}

} // namespace Corvane::EngineCore
