// The description of a particle effect, shared by all the emitters that run it. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Graphics/Effects/GFXEffectResource.h"
#include "EngineCore/LowLevel/Graphics/Effects/ParticleSettings.h"

namespace Corvane::EngineCore {

class GFXParticleSystem final : public GFXEffectResource {
public:
    static constexpr Type kType = Type::ParticleSystem;

    static Ref<Resource> Create();
    GFXParticleSystem() : GFXEffectResource(kType) {}

    // Emitters pick a change up with their next step.
    ParticleSettings& GetSettings() { return m_settings; }
    const ParticleSettings& GetSettings() const { return m_settings; }
    void SetAutoStart(bool autoStart) { m_settings.flags.Set(ParticleFlag::AutoStart, autoStart); }

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Save() override;

private:
    void TransferBody(File& file, uint8_t version);

    ParticleSettings m_settings;
};

} // namespace Corvane::EngineCore
