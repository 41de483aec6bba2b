// Seeded games replay these draws, so their order is part of the behaviour.
#include "EngineCore/LowLevel/Graphics/Effects/ParticleSimulation.h"

namespace Corvane::EngineCore {

namespace {

constexpr auto Share = ParticleSettings::Share;

struct Angle {
    explicit Angle(float radians) : sin(Math::FastSin(radians)), cos(Math::FastSin(AheadByAQuarter(radians))) {}

    static Angle Random() { return Angle(Math::Rand(-Math::kPi, Math::kPi)); }

    static float AheadByAQuarter(float radians)
    {
        const float ahead = radians + Math::kHalfPi;
        return ahead > Math::kPi ? ahead - Math::kTwoPi : ahead;
    }

    float sin, cos;
};

struct Departure {
    Vector3 position;
    Vector3 heading;
};

Departure LeaveCircle(const Vector3& center, float radius, float tiltAngle)
{
    const Angle around = Angle::Random();
    const Angle tilt(tiltAngle);
    return {center + Vector3(radius * around.cos, radius * around.sin, 0.0f),
            {tilt.sin * around.cos, tilt.sin * around.sin, -tilt.cos}};
}

Departure DrawDeparture(const ParticleSettings& system, const Vector3& center)
{
    const float a = system.emitterParamA;
    const float b = system.emitterParamB;
    switch (system.emitterType) {
    case EmitterType::Cone: {
        const Angle tilt(Math::Rand01() * a);
        const Angle around = Angle::Random();
        return {center, {tilt.sin * around.sin, tilt.sin * around.cos, -tilt.cos}};
    }
    case EmitterType::Disc: return LeaveCircle(center, Math::Rand01() * b, a);
    case EmitterType::Ring: return LeaveCircle(center, b, a);
    case EmitterType::Sphere: {
        const Angle longitude = Angle::Random();
        const Angle latitude = Angle::Random();
        const Vector3 position =
            center + Vector3(b * longitude.cos * latitude.cos, b * longitude.sin * latitude.cos, b * latitude.sin);
        return {position, position * a};
    }
    default: return {center, {Math::Rand(-1.0f, 1.0f), Math::Rand(-1.0f, 1.0f), Math::Rand(-1.0f, 1.0f)}};
    }
}

// What is left of a value after its randomness has taken its share.
float DrawRemainder(uint8_t randomness)
{
    return 1.0f - Math::Rand(0.0f, Share(randomness));
}

void DrawSpin(GFXParticle& particle, uint8_t randomness)
{
    particle.angle = Saturate<uint16_t>(Math::Rand(0.0f, GFXParticle::kFullTurn));
    const float speed = DrawRemainder(randomness) * 127.0f;
    const float side = Math::Rand(-1.0f, 1.0f);
    particle.rotationSpeed = Saturate<int8_t>(speed * float((side > 0.0f) - (side < 0.0f)));
}

} // namespace

void ParticleSimulation::Restart()
{
    const uint8_t burstRatio = m_inputs.system.initialParticleRatio;
    m_emissionTime = 0.0f;
    m_emissionDelay = m_inputs.hasSystem && burstRatio != 0 ? 0.0f : Math::Rand(0.0f, 1.0f);
    m_particles.RemoveAll();
    if (!m_inputs.emitting)
        return;

    const auto burst = Saturate<uint32_t>(float(burstRatio) * float(m_particles.GetCapacity()) * Share(1));
    while (m_particles.GetCount() < burst && !IsFull())
        SpawnParticle();
}

void ParticleSimulation::EmitParticles()
{
    const float rate = m_inputs.emitter.generationRate * Share(m_inputs.system.emissionRate);
    if (rate > Math::kEpsilon) {
        const float interval = Math::Inv(rate * m_inputs.system.maxParticleCount);
        for (; m_emissionTime - m_emissionDelay > interval && !IsFull(); m_emissionTime -= interval)
            SpawnParticle();
    }
    m_emissionTime += m_inputs.elapsed;
}

void ParticleSimulation::SpawnParticle()
{
    const ParticleSettings& system = m_inputs.system;
    const EmitterSettings& emitter = m_inputs.emitter;
    auto [position, velocity] = DrawDeparture(system, emitter.translation);

    GFXParticle particle;
    particle.lifeTime = Saturate<uint8_t>(system.lifeTime * DrawRemainder(system.lifeTimeRandomness));
    particle.gravity = Saturate<int8_t>(system.gravity * DrawRemainder(system.gravityRandomness));
    velocity.SetLength(emitter.initialSpeedFactor * Share(system.initialSpeed) *
                       DrawRemainder(system.initialSpeedRandomness));
    particle.sizeRandom = Saturate<uint8_t>(DrawRemainder(system.sizeRandomness) * 255.0f);
    particle.size = system.sizes[0] * Share(particle.sizeRandom);
    particle.color = system.colors[0];
    if (system.rotationSpeed != 0)
        DrawSpin(particle, system.rotationSpeedRandomness);

    if (!emitter.rotation.IsNeutral()) {
        position = emitter.translation + emitter.rotation.TransformVector(position - emitter.translation);
        velocity = emitter.rotation.TransformVector(velocity);
    }
    const bool local = system.flags.Has(ParticleFlag::LocalSpace);
    particle.position = local ? position : m_inputs.pointToWorld.TransformPoint(position);
    particle.velocity = local ? velocity : m_inputs.directionToWorld.TransformNormal(velocity);
    m_particles.Add(particle);
}

} // namespace Corvane::EngineCore
