// Draws a scene's ocean from its reflector's two maps. Without programs the surface shows the reflection alone.
// Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {

class SceneOcean;

class OceanRenderer {
public:
    explicit OceanRenderer(GFXDevice& device);

    bool HasResources() const { return m_material != nullptr; }
    void Draw(const SceneOcean& ocean);

private:
    void DrawSubset(const SceneOcean& ocean);
    void SetupTextures(const SceneOcean& ocean);
    bool SetupPrograms(const SceneOcean& ocean);
    void SetupFixedFunction();

    GFXDevice& m_device;
    Ref<GFXMaterial> m_material;
};

} // namespace Corvane::EngineCore
