// Draws shadow receivers a second time, multiplying their colour by what the shadow maps say. The maps, their
// matrices and the settings are the device's inputs; each draw takes the bound buffers and the model matrix.
// A pass starts without depth test. Owned by the device; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

namespace Corvane::EngineCore {

class GFXDevice;
class GFXTexture;

// In view space. A light has a position only if its range is positive.
struct ShadowLight {
    Vector3 direction{};
    Vector3 position{};
    float range = -1;
};

class GFXShadowPasses {
public:
    explicit GFXShadowPasses(GFXDevice& device) : m_device(device) {}

    // Takes the maps of the leading cascades that have one.
    bool BeginProjectedMapPass();
    // `generic` draws the geometry alone, without a shadow program, as a depth pass does.
    void DrawProjectedMapReceiver(bool generic, const ShadowLight& light = {});
    void EndProjectedMapPass();

    // Lays a screen-sized mask, the first cascade's texture, over the receivers. False without one.
    bool BeginScreenSpaceShadowPass();
    void DrawScreenSpaceShadowReceiver();
    void EndScreenSpaceShadowPass();

private:
    uint32_t CountMaps() const;
    void BeginPass();
    void SetupProjectedTextureStage(const GFXTexture& texture, uint32_t stage);
    void SetupProjectedRenderMapStage(const GFXTexture& depthTexture, uint32_t stage);
    void SetupReceiver();
    void BindShadowPrograms(uint32_t mapCount, const ShadowLight& light);

    GFXDevice& m_device;
    Matrix44 m_screenProjection; // from the world to the mask's coordinates
};

} // namespace Corvane::EngineCore
