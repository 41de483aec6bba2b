// The edition manager's resources and the order of its pass.
#include "EngineCore/HighLevel/Rendering/RendererEditionManager.h"

#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr GFXColor kBlack{0x000000FF};

// One subset each, but for the handles, whose stem and head are two.
using MeshBuilder = bool (*)(GFXMesh& mesh, GFXMeshGenerator& generator);

bool AddBox(GFXMesh& mesh, GFXMeshGenerator& generator)
{
    GFXMeshSubset* subset = mesh.AddSubset();
    return subset && generator.GenerateBox(*subset, Vector3::One(), Vector3::Zero());
}

bool AddStem(GFXMesh& mesh, GFXMeshGenerator& generator, float radius, float length)
{
    GFXMeshSubset* subset = mesh.AddSubset();
    return subset &&
           generator.GenerateCylinder(*subset, radius, length, Vector3::UnitZ(), Vector3::Zero(), 8, 2, true, true);
}

constexpr std::array<MeshBuilder, RendererEditionManager::kMeshCount> kMeshBuilders{
    AddBox,
    [](GFXMesh& mesh, GFXMeshGenerator& generator) { return generator.GenerateEmbeddedModel(mesh); },
    AddBox,
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* head = AddStem(mesh, generator, 0.05f, 0.7f) ? mesh.AddSubset() : nullptr;
        return head && generator.GenerateCone(*head, 0.8f, 0.3f, Vector3::UnitZ(), {0, 0, 0.7f}, 6, 1, true);
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && generator.GenerateCone(*subset, 0.8f, 0.3f, -Vector3::UnitY(), Vector3::Zero(), 6, 1, true);
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && generator.GenerateSphere(*subset, Vector3::Zero(), 1, 20);
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* head = AddStem(mesh, generator, 0.05f, 0.8f) ? mesh.AddSubset() : nullptr;
        return head && generator.GenerateBox(*head, {1.5f, 1.5f, 0.15f}, {0, 0, 0.8f});
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* head = AddStem(mesh, generator, 0.005f, 0.8f) ? mesh.AddSubset() : nullptr;
        return head && generator.GenerateSphere(*head, {0, 0, 0.8f}, 0.1f, 20);
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && generator.GenerateCircle(*subset, 1);
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && generator.GenerateLine(*subset);
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) { return AddStem(mesh, generator, 1, 1); },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && generator.GenerateDisc(*subset, 1);
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && generator.GenerateCone(*subset, 1, 1, Vector3::UnitZ(), Vector3::Zero(), 6, 1, true);
    },
    AddBox,
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && generator.GenerateBoxCorners(*subset, Vector3::One(), Vector3::Zero());
    },
    [](GFXMesh& mesh, GFXMeshGenerator& generator) {
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && generator.GenerateCone(*subset, 1, 1, Vector3::UnitZ(), Vector3::Zero(), 4, 1, false);
    },
};

// The colour of each lit and glowing pair.
constexpr std::array<GFXColor, 9> kPairColors{
    GFXColor{0x800000FF}, GFXColor{0x008000FF}, GFXColor{0x000080FF}, GFXColor{0x808000FF}, GFXColor{0x008080FF},
    GFXColor{0x804000FF}, GFXColor{0x800080FF}, GFXColor{0x808080FF}, GFXColor{0x404040FF},
};

} // namespace

RendererEditionManager::RendererEditionManager(GFXDevice& device) : m_device(device)
{
    CreateOverlayResources();
}

RendererEditionManager::~RendererEditionManager()
{
    m_worldQueries.RemoveAll(true);
    m_screenQueries.RemoveAll(true);
    ReleaseOverlayResources();
}

bool RendererEditionManager::HasResources() const
{
    return std::ranges::all_of(m_meshes, [](const auto& mesh) { return mesh != nullptr; }) &&
           std::ranges::all_of(m_materials, [](const auto& material) { return material != nullptr; });
}

void RendererEditionManager::CreateOverlayResources()
{
    ResourceFactory& factory = Resource::GetFactory();
    GFXMeshGenerator& generator = GFXMeshGenerator::GetInstance();
    for (size_t i = 0; i < kMeshCount; ++i) {
        Ref<GFXMesh> mesh = factory.CreateTemporaryResource<GFXMesh>();
        if (mesh && kMeshBuilders[i](*mesh, generator)) {
            mesh->UpdateBoundingVolumes();
            m_meshes[i] = std::move(mesh);
        }
    }
    for (Ref<GFXMaterial>& material : m_materials)
        material = factory.CreateTemporaryResource<GFXMaterial>();

    for (size_t pair = 0; pair < kPairColors.size(); ++pair) {
        if (GFXMaterial* lit = m_materials[2 * pair].Get()) {
            lit->SetEmissiveColor(kBlack);
            lit->SetDiffuseColor(kPairColors[pair]);
            lit->SetSpecularColor(kBlack);
            lit->Set(MaterialFlag::DynamicLighting, true);
        }
        if (GFXMaterial* glowing = m_materials[2 * pair + 1].Get()) {
            glowing->SetEmissiveColor(kPairColors[pair]);
            glowing->SetDiffuseColor(kBlack);
            glowing->SetSpecularColor(kBlack);
        }
    }
    if (GFXMaterial* black = m_materials[size_t(Material::Black)].Get()) {
        black->SetEmissiveColor(kBlack);
        black->SetDiffuseColor(kBlack);
        black->SetSpecularColor(kBlack);
    }
}

void RendererEditionManager::ReleaseOverlayResources()
{
    for (Ref<GFXMesh>& mesh : m_meshes)
        mesh = nullptr;
    for (Ref<GFXMaterial>& material : m_materials)
        material = nullptr;
    m_maskColorBuffers.RemoveAll(true);
}

void RendererEditionManager::PrepareScenePass(const Scene* scene)
{
    const SceneEditionManager* edition = scene ? scene->GetEditionManager() : nullptr;
    if (!edition || !edition->IsFlagSet(kResetPassState))
        return;
    m_device.SetModelMatrix(Matrix44::Identity(), nullptr);
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, true);
    m_device.SetMaterial(nullptr);
    m_device.GetInputs().fog.enabled = false;
    m_device.RemoveAllLights();
    m_device.GetInputs().jointMatrices.RemoveAll();
    m_device.SetVertexBuffer(nullptr);
    m_device.SetIndexBuffer(nullptr);
    m_device.SetColorVertexBuffer(nullptr);
}

void RendererEditionManager::ResetDrawState()
{
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, true);
    m_device.ResetMaterialOverrides();
    m_device.GetInputs().jointMatrices.RemoveAll();
    m_device.RemoveAllProjectors();
    m_device.GetInputs().fog.enabled = false;
}

bool RendererEditionManager::Draw(Scene& scene, const Object& camera)
{
    m_scene = &scene;
    m_camera = &camera;
    SceneEditionManager& edition = *scene.GetEditionManager();
    edition.UpdateHandleSize();
    ResetDrawState();

    DrawColliderSymbols();
    DrawReflectorSymbols();
    DrawNavigationGrid();
    DrawTerrainEdition();
    DrawHighlightedObject();

    DrawCameraSymbols();
    DrawDummySymbols();
    DrawLightSymbols();
    DrawSensorSymbols();
    DrawGroupSymbols();
    DrawOccluderSymbols();
    DrawSfxSymbols();
    DrawProjectorSymbols();
    DrawSelectedObjects();

    for (uint32_t i = 0; i < m_prepareDrawCallbacks.GetCount(); ++i) {
        const PrepareDrawCallbackInfo info = m_prepareDrawCallbacks[i];
        if (info.callback)
            info.callback(*this, info.userData);
    }

    DrawSectors();
    DrawTagLabels();
    DrawManipulator();

    DrawMeasure(edition);
    DrawEditionModeShapes(edition);
    DrawQueries();

    DrawSelectionRectangle(edition);
    DrawStatusText(edition);
    DrawAxesIndicator(edition);
    return true;
}

void RendererEditionManager::SetupOverlayLight()
{
    if (!m_scene)
        return;
    m_device.RemoveAllLights();
    if (const Object* camera = m_scene->GetCurrentCamera()) {
        const Transform& transform = camera->GetTransform();
        const Vector3 way = transform.GetDirection(Space::Global) - transform.GetXAxis(Space::Global) * 0.5f -
                            transform.GetYAxis(Space::Global) * 0.5f;
        m_overlayLight = {.kind = GFXLight::Kind::Directional, .vector = way.Normalized(), .color = GFXColor::White()};
        m_device.AddLight(m_overlayLight);
    }
    m_device.GetInputs().ambientColor = kBlack;
}

} // namespace Corvane::EngineCore
