// The description of the ribbon that a moving object leaves behind, shared by all who draw one. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXEffectResource.h"

#include <array>

namespace Corvane::EngineCore {

enum class TrailFlag : uint32_t {
    Additive = 0x1,
    TextureFollowsPoints = 0x2, // rather than being stretched over those that live
    AutoStart = 0x4,
};

struct TrailSettings {
    Flags<TrailFlag> flags;
    uint16_t maxPointCount = 32;
    float pointLifeTime = 1.0f; // seconds
    float pointInterval = 0.1f; // the least time between two points
    // At birth, at the share `middleColorPosition` / 255 of the life, and at its end.
    std::array<GFXColor, 3> colors = {GFXColor(0x80808080), GFXColor(0x80808040), GFXColor(0x80808000)};
    uint8_t middleColorPosition = 127;
    float endWidth = 0.0f; // share of the width at birth
};

class GFXPolygonTrail final : public GFXEffectResource {
public:
    static constexpr Type kType = Type::PolygonTrail;

    static Ref<Resource> Create();
    GFXPolygonTrail() : GFXEffectResource(kType) {}

    TrailSettings& GetSettings() { return m_settings; }
    const TrailSettings& GetSettings() const { return m_settings; }
    void SetTexture(GFXTexture* texture) override;

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Save() override;

private:
    void TransferBody(File& file);

    TrailSettings m_settings;
};

} // namespace Corvane::EngineCore
