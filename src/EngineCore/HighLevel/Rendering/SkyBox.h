// Paints a scene's six sky textures around the camera, behind everything else. Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/ScenePass.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"

namespace Corvane::EngineCore {

class GFXDevice;

class SkyBox {
public:
    SkyBox();

    bool HasResources() const { return m_mesh && m_material; }
    void Draw(GFXDevice& device, const ScenePass& pass);

private:
    Ref<GFXMesh> m_mesh; // a subset for each SkyBoxFace
    Ref<GFXMaterial> m_material;
};

} // namespace Corvane::EngineCore
