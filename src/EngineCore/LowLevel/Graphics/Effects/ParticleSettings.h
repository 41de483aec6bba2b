// The numbers of a particle effect. They are plain data, so that a step on another thread can take its own copy.
//
// Most are bytes that stand for a share, p / 255. A randomness r takes a random share of up to r / 255 off its value.
#pragma once

#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"

#include <array>

namespace Corvane::EngineCore {

enum class ParticleFlag : uint32_t {
    Additive = 0x001,
    LocalSpace = 0x002, // particles move with their object
    AutoStart = 0x004,
    CollideWithTerrain = 0x008,
    FlatQuads = 0x010, // lying in the XZ plane rather than facing the camera
    CollideWithColliders = 0x020,
    DieOnCollision = 0x040,
    Isosurface = 0x080,
    StepOnMainThread = 0x100,
};

// Where particles are born and which way they leave, in the emitter's own frame. An unknown type acts as a point.
enum class EmitterType : uint8_t {
    Point,  // in any direction
    Cone,   // about -Z; A is the half angle
    Disc,   // in the XY plane; A tilts the direction away from -Z, B is the radius
    Ring,   // likewise, on the rim
    Sphere, // on the shell; the sign of A chooses outwards or inwards, B is the radius
};

struct ParticleSettings {
    // At birth, at the ends of the first two phases, and at death.
    static constexpr size_t kKeyCount = 4;

    static constexpr float Share(uint8_t value) { return value * (1.0f / 255.0f); }

    Flags<ParticleFlag> flags = ParticleFlag::AutoStart;
    uint8_t renderOrder = 127; // higher is drawn first

    EmitterType emitterType = EmitterType::Point;
    float emitterParamA = 0.0f;
    float emitterParamB = 0.0f;
    float emitterParamC = 0.0f; // no type reads it

    uint16_t maxParticleCount = 128;
    uint8_t initialParticleRatio = 128; // share of the maximum that is born at the start
    uint8_t emissionRate = 128;         // share of the maximum that is born each second

    uint8_t initialSpeed = 128; // share of the emitter's speed factor
    uint8_t initialSpeedRandomness = 128;
    uint8_t lifeTime = 128; // eighths of a second
    uint8_t lifeTimeRandomness = 128;
    int8_t gravity = 0; // downwards, in 1/32 unit per second squared
    uint8_t gravityRandomness = 128;
    int8_t drag = 0;           // negative speeds particles up
    uint8_t rotationSpeed = 0; // share of one turn per second
    uint8_t rotationSpeedRandomness = 128;
    uint8_t reserved = 0;

    uint8_t colorPhase1End = 85; // shares of a particle's life
    uint8_t colorPhase2End = 170;
    std::array<GFXColor, kKeyCount> colors = {GFXColor(0xFFFF22FF), GFXColor(0xFF2222FF), GFXColor(0x222222FF), {}};
    std::array<float, kKeyCount> sizes = {0.1f, 1.0f, 0.5f, 0.0f}; // half extents
    float sizeFactor = 1.0f;
    uint8_t sizeRandomness = 128;
};

} // namespace Corvane::EngineCore
