#include "EngineCore/HighLevel/Rendering/SkyBox.h"

#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

constexpr float kSide = 10;

} // namespace

SkyBox::SkyBox()
    : m_mesh(Resource::GetFactory().CreateTemporaryResource<GFXMesh>()),
      m_material(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>())
{
    if (!HasResources() || !GFXMeshGenerator::GetInstance().GenerateSkyBox(*m_mesh, Vector3::One() * kSide)) {
        m_mesh = nullptr;
        return;
    }

    m_material->SetAmbientColor(GFXColor::Black());
    m_material->SetDiffuseColor(GFXColor::Black());
    m_material->SetSpecularColor(GFXColor::Black());
    m_material->SetTextureAddressingMode(TextureAddressing::Clamp);
    m_material->SetTextureFilteringMode(TextureFiltering::Linear);
    m_material->SetEffectMode(EffectMode::Base);
    m_material->Set(MaterialFlag::DepthWrite, false);
    m_material->SetTwoSided(true);
}

void SkyBox::Draw(GFXDevice& device, const ScenePass& pass)
{
    const SceneEnvironment& environment = pass.scene.GetEnvironment();
    if (std::ranges::none_of(environment.skyBoxFaces, [](const GFXTexture* face) { return face != nullptr; }))
        return;

    // The camera's own projection, which a reflector's plane does not clip.
    const ScopedValue projection(device.GetInputs().projection, pass.view.GetProjectionMatrix());
    device.SetModelMatrix(Matrix44::CreateTranslation(pass.GetEye()), nullptr);
    device.SetColorWriteEnable(true);
    device.SetDepthTestAndWriteEnable(false, false);
    device.GetInputs().fog.enabled = false;

    m_material->SetEmissiveColor(environment.skyBoxColor);
    device.SetMaterial(m_material);
    for (uint32_t face = 0; face < kSkyBoxFaceCount; ++face) {
        if (!environment.skyBoxFaces[face])
            continue;
        m_material->SetBaseMap(environment.skyBoxFaces[face]);
        BindPlainGeometry(device, *m_mesh->GetSubset(face), 1);
        device.DrawPrimitives();
    }
    // Otherwise the last face would stay in memory after its scene is gone.
    m_material->SetBaseMap({});
}

} // namespace Corvane::EngineCore
