#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystem.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionAutoStartFlag = 2;
constexpr uint8_t kVersionShapeParameters = 3;
constexpr uint8_t kVersionSizeFactor = 4;
constexpr uint8_t kVersionSpin = 5;
constexpr uint8_t kVersionRenderOrder = 6;
constexpr uint8_t kVersionSizeRandomness = 7;
constexpr uint8_t kVersion = kVersionSizeRandomness;

// Before files held the parameters, each type had fixed ones.
void SetFixedShape(ParticleSettings& settings)
{
    const auto set = [&](float a, float b) {
        settings.emitterParamA = a;
        settings.emitterParamB = b;
    };
    switch (settings.emitterType) {
    case EmitterType::Cone: return set(Math::kPi / 8.0f, settings.emitterParamB);
    case EmitterType::Disc: return set(-Math::kHalfPi, 50.0f);
    case EmitterType::Ring: return set(-Math::kHalfPi, 7.0f);
    case EmitterType::Sphere: return set(-1.0f, 10.0f);
    case EmitterType::Point: return;
    }
}

} // namespace

Ref<Resource> GFXParticleSystem::Create()
{
    Ref<Resource> resource = MakeRef<GFXParticleSystem>();
    if (!resource)
        Log::Error(LogCategory::None, "Not enougth memory to allocate particle system");
    return resource;
}

void GFXParticleSystem::TransferBody(File& file, uint8_t version)
{
    ParticleSettings& s = m_settings;
    file.Transfer(s.flags, s.emitterType);
    if (version >= kVersionShapeParameters)
        file.Transfer(s.emitterParamA, s.emitterParamB, s.emitterParamC);
    file.Transfer(s.maxParticleCount, s.initialParticleRatio, s.emissionRate);
    file.Transfer(s.initialSpeed, s.initialSpeedRandomness, s.lifeTime, s.lifeTimeRandomness);
    file.Transfer(s.gravity, s.gravityRandomness, s.drag);
    file.Transfer(s.colorPhase1End, s.colorPhase2End, s.colors, s.sizes);
    TransferTexture(file);
    if (version >= kVersionSizeFactor)
        file.Transfer(s.sizeFactor);
    if (version >= kVersionSpin)
        file.Transfer(s.reserved, s.rotationSpeed, s.rotationSpeedRandomness);
    if (version >= kVersionRenderOrder)
        file.Transfer(s.renderOrder);
    if (version >= kVersionSizeRandomness)
        file.Transfer(s.sizeRandomness);
}

bool GFXParticleSystem::Load()
{
    File file;
    uint8_t version;
    if (!OpenForLoad(file, version, kVersion))
        return false;
    TransferBody(file, version);
    if (version < kVersionShapeParameters)
        SetFixedShape(m_settings);
    if (version < kVersionAutoStartFlag)
        SetAutoStart(true);
    return FinishLoad(file);
}

bool GFXParticleSystem::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;
    TransferBody(file, kVersion);
    return FinishSave(file);
}

} // namespace Corvane::EngineCore
