#include "EngineCore/LowLevel/Graphics/Effects/ParticleSimulation.h"

#include "EngineCore/LowLevel/Graphics/Effects/ParticleObstacles.h"

namespace Corvane::EngineCore {

namespace {

constexpr auto Share = ParticleSettings::Share;

constexpr float kAgePerSecond = 8.0f;
constexpr float kGravityUnit = -1.0f / 32.0f;
constexpr float kDragUnit = 16.0f / 127.0f;

// Moves particles through one step, with what is the same for all of them worked out once.
class Stepper {
public:
    explicit Stepper(const ParticleStepInputs& inputs)
        : m_system(inputs.system),
          m_obstacles(inputs.obstacles),
          m_elapsed(inputs.elapsed),
          m_ageStep(inputs.elapsed * kAgePerSecond / inputs.emitter.lifeTimeFactor),
          m_drag(Math::Clamp(m_system.drag * kDragUnit * inputs.elapsed, -1.0f, 1.0f)),
          m_sizeScale(inputs.emitter.uniformScale * m_system.sizeFactor),
          m_spinScale(float(m_system.rotationSpeed * (GFXParticle::kFullTurn / 255))),
          m_testsColliders(m_obstacles && m_system.flags.Has(ParticleFlag::CollideWithColliders)),
          m_testsGround(m_obstacles && m_system.flags.Has(ParticleFlag::CollideWithTerrain))
    {
        if ((m_testsColliders || m_testsGround) && m_system.flags.Has(ParticleFlag::LocalSpace)) {
            m_toWorld = inputs.pointToWorld;
            m_fromWorld.SetInverse(m_toWorld);
        }
    }

    // False when the particle dies.
    bool Step(GFXParticle& particle) const
    {
        particle.age += m_ageStep;
        if (particle.age > particle.lifeTime || (m_testsColliders && !MeetColliders(particle)))
            return false;
        Move(particle);
        if (m_testsGround && !MeetGround(particle))
            return false;
        Fade(particle);
        if (m_spinScale != 0.0f)
            Spin(particle);
        return true;
    }

private:
    void Move(GFXParticle& particle) const
    {
        particle.position += particle.velocity * m_elapsed;
        particle.velocity.y += particle.gravity * kGravityUnit * m_elapsed;
        if (!Math::IsNearZero(m_drag) && particle.lifeTime != 0)
            particle.velocity -= particle.velocity * (m_drag * particle.age * Math::Inv(particle.lifeTime));
    }

    bool MeetColliders(GFXParticle& particle) const
    {
        const Vector3 move = m_toWorld.TransformNormal(particle.velocity) * m_elapsed;
        const float length = move.Length();
        if (!(length > Math::kEpsilon))
            return true;
        const auto normal = m_obstacles->CastRay(m_toWorld.TransformPoint(particle.position), move / length, length);
        return !normal || Collide(particle, *normal);
    }

    bool MeetGround(GFXParticle& particle) const
    {
        const Vector3 position = m_toWorld.TransformPoint(particle.position);
        const auto ground = m_obstacles->FindGround(position.x, position.z);
        if (!ground || !(position.y < ground->height))
            return true;
        particle.position = m_fromWorld.TransformPoint({position.x, ground->height, position.z});
        return Collide(particle, ground->normal);
    }

    // A survivor slides: it keeps only the part of its velocity that runs along the surface.
    bool Collide(GFXParticle& particle, const Vector3& normal) const
    {
        const Vector3 velocity = m_toWorld.TransformNormal(particle.velocity);
        particle.velocity = m_fromWorld.TransformNormal((velocity.Reflect(normal) + velocity) * 0.5f);
        return !m_system.flags.Has(ParticleFlag::DieOnCollision);
    }

    void Fade(GFXParticle& particle) const
    {
        const float life = particle.lifeTime;
        const float keyTimes[] = {0.0f, Share(m_system.colorPhase1End) * life, Share(m_system.colorPhase2End) * life,
                                  life};
        const size_t key = particle.age < keyTimes[1] ? 0 : particle.age < keyTimes[2] ? 1 : 2;
        const float length = keyTimes[key + 1] - keyTimes[key];
        const float progress = length > 0.0f ? (particle.age - keyTimes[key]) / length : 1.0f;

        particle.color = m_system.colors[key];
        particle.color.FadeToColor(m_system.colors[key + 1], progress);
        const float size = Math::Lerp(m_system.sizes[key], m_system.sizes[key + 1], progress);
        particle.size = m_sizeScale * size * Share(particle.sizeRandom);
    }

    // Even a particle without a speed of its own creeps, backwards.
    void Spin(GFXParticle& particle) const
    {
        constexpr uint32_t kTurn = GFXParticle::kFullTurn;
        const float exactStep = m_elapsed * float(std::abs(particle.rotationSpeed)) * (1.0f / 127.0f) * m_spinScale;
        const uint32_t step = std::max(Saturate<uint32_t>(exactStep), 1u) % kTurn;
        particle.angle = uint16_t((particle.angle + (particle.rotationSpeed > 0 ? step : kTurn - step)) % kTurn);
    }

    const ParticleSettings& m_system;
    const ParticleObstacles* m_obstacles;
    const float m_elapsed;
    const float m_ageStep;
    const float m_drag;
    const float m_sizeScale;
    const float m_spinScale;
    const bool m_testsColliders;
    const bool m_testsGround;
    Matrix44 m_toWorld; // from the particles' space, for collisions
    Matrix44 m_fromWorld;
};

} // namespace

bool ParticleSimulation::Allocate(uint16_t capacity)
{
    Free();
    return m_particles.Reserve(capacity);
}

void ParticleSimulation::Free()
{
    m_particles.RemoveAll(true);
    m_isosurface.Destroy();
}

void ParticleSimulation::UpdateParticles()
{
    if (m_inputs.emitting)
        EmitParticles();

    const Stepper stepper(m_inputs);
    for (uint32_t i = 0; i < m_particles.GetCount();) {
        if (stepper.Step(m_particles[i])) {
            ++i;
        } else {
            m_particles[i] = m_particles.GetLast();
            m_particles.RemoveLast();
        }
    }

    if (m_inputs.system.flags.Has(ParticleFlag::Isosurface))
        m_isosurface.Build(m_particles, m_inputs.bounds);
}

} // namespace Corvane::EngineCore
