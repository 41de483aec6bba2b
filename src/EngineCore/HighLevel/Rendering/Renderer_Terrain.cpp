// Drawing a scene's terrain: the chunk tree's active nodes before the shapes, its vegetation after them, and its
// chunks' share of the dynamic shadows.
#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kTerrainSpecularPower = 127;
constexpr Matrix44 kIdentity = Matrix44::Identity();

const GFXMeshInstance* FindMeshedInstance(const Object* object)
{
    const GFXMeshInstance* instance = object ? FindMeshInstance(*object) : nullptr;
    return instance && instance->GetMesh() ? instance : nullptr;
}

TextureMappingModifier ConstantUVTransform(const Vector2& offset, const Vector2& scale)
{
    using enum TextureMappingModifier::Animation;
    TextureMappingModifier modifier;
    modifier.animations = {OffsetU, OffsetV, ScaleU, ScaleV};
    modifier.offsetU.base = offset.x;
    modifier.offsetV.base = offset.y;
    modifier.scaleU.base = scale.x;
    modifier.scaleV.base = scale.y;
    return modifier;
}

} // namespace

void Renderer::PrepareTerrainShadows(const ScenePass& pass)
{
    const Terrain* terrain = pass.scene.GetTerrain();
    if (!terrain || !m_shadowManager.IsEnabled())
        return;
    const bool casts = terrain->HasFlag(Terrain::kCastsShadows);
    const bool receives = terrain->HasFlag(Terrain::kReceivesShadows);
    if (!casts && !receives)
        return;
    const SceneSectorManager& sectors = pass.scene.GetSectorManager();
    const int32_t eyeSector = pass.GetEyeSector();
    const TerrainChunkTree& tree = terrain->GetChunkTree();
    for (const TerrainChunkTree::ActiveNode& entry : tree.GetActiveNodes()) {
        Object* object = tree.GetNodeAt(entry.node).object.Get();
        if (!FindMeshedInstance(object))
            continue;
        if (receives && sectors.AreSectorsMutuallyVisible(object->GetSector(), eyeSector) &&
            object->IsInFrustum(pass.GetFrustum()))
            m_shadowManager.AddReceiver(*object);
        if (casts)
            m_shadowManager.AddCaster(*object);
    }
}

void Renderer::DrawTerrainChunks(const ScenePass& pass)
{
    const Terrain* terrain = pass.scene.GetTerrain();
    if (!terrain || !m_terrainMaterial)
        return;
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, true);
    DrawInputs& inputs = m_device.GetInputs();
    inputs.jointMatrices.RemoveAll();

    GFXMaterial& material = *m_terrainMaterial;
    material.Set(MaterialFlag::PerPixelLighting, true);
    material.Set(MaterialFlag::NormalMapUsesBaseMapUV, true);
    material.SetVertexColorEnabled(true);
    material.SetVertexColorMode(VertexColorMode::LightMap);
    material.SetEmissiveColor(terrain->GetEmissiveColor());
    material.SetAmbientColor(terrain->GetAmbientColor());
    material.SetDiffuseColor(terrain->GetDiffuseColor());
    material.SetSpecularColor(terrain->GetSpecularColor());
    material.SetSpecularPower(kTerrainSpecularPower);
    material.SetEffectMode(EffectMode::Base);
    material.SetTextureAddressingMode(TextureAddressing::Clamp);
    material.SetTextureFilteringMode(TextureFiltering(terrain->GetTextureFilteringMode()));

    const SceneSectorManager& sectors = pass.scene.GetSectorManager();
    const int32_t eyeSector = pass.GetEyeSector();
    const bool heightFog = pass.HasHeightFog();
    const SceneLighting& lighting = m_visibleSet.GetLighting();
    const TerrainChunkTree& tree = terrain->GetChunkTree();
    for (const TerrainChunkTree::ActiveNode& entry : tree.GetActiveNodes()) {
        const Object* object = tree.GetNodeAt(entry.node).object.Get();
        if (!object || !sectors.AreSectorsMutuallyVisible(object->GetSector(), eyeSector) ||
            !object->IsInFrustum(pass.GetFrustum()))
            continue;
        const GFXMeshInstance* instance = FindMeshedInstance(object);
        if (!instance)
            continue;
        const float screenSize = pass.view.ComputeScreenSize(object->GetBoundingBox());
        m_occlusionManager.MarkOccluderVisible();

        const Vector3 position = object->GetTransform().GetTranslation(Space::Global);
        const Matrix44 inverse = Matrix44::CreateTranslation(-position);
        m_device.SetModelMatrix(Matrix44::CreateTranslation(position), &inverse);
        // Height fog takes only what reaches below its top; the chunks above keep the ordinary fog.
        inputs.fog.enabled = true;
        inputs.fog.byHeight = heightFog && object->GetBoundingBox().min.y < inputs.fog.heightBase;

        m_device.RemoveAllLights();
        if (terrain->HasFlag(Terrain::kDynamicLights))
            lighting.SetupBoxLights(m_device, object->GetBoundingBox());
        m_device.RemoveAllProjectors();
        inputs.projectorsEnabled = lighting.SetupBoxProjectors(m_device, object->GetBoundingBox());

        GFXTexture* lightMap = entry.textures[2];
        material.SetBaseMap(MapSlot(entry.textures[0]));
        material.SetNormalMap(MapSlot(entry.textures[1]));
        if (std::abs(entry.uvScale.x - 1) <= 1e-6f) {
            material.DestroyBaseMapTextureMappingModifier();
        } else {
            material.CreateBaseMapTextureMappingModifier() = ConstantUVTransform(entry.uvOffset, entry.uvScale);
            if (terrain->HasFlag(Terrain::kLightMapUVTransform) && lightMap)
                m_device.SetLightMapTextureCoordinates(entry.uvOffset, entry.uvScale);
        }
        material.Set(MaterialFlag::NormalMapUsesBaseMapUV, pass.IsMainView() && entry.textures[1]);
        m_device.SetMaterial(&material);

        const GFXMesh& mesh = *instance->GetMesh();
        for (uint32_t i = 0; i < mesh.GetSubsetCount(); ++i) {
            GFXMeshSubset& subset = *mesh.GetSubset(i);
            if (material.HasNormalMap() && !subset.GetTangentVB())
                subset.ComputeTangents();
            m_device.SetPrimitiveType(subset.GetPrimitiveType());
            m_device.SetVertexBuffer(subset.GetVB());
            m_device.SetIndexBuffer(instance->ChooseIB(i, screenSize));
            m_device.SetColorVertexBuffer(nullptr);
            m_device.SetTangentVertexBuffer(subset.GetTangentVB());
            m_device.SetLightMapVertexBuffer(lightMap ? subset.GetVB() : nullptr);
            m_device.SetLightMapTexture(lightMap);
            m_device.DrawPrimitives();
        }
        inputs.projectorsEnabled = false;
        if (terrain->HasFlag(Terrain::kLightMapUVTransform))
            m_device.SetLightMapTextureCoordinates({0, 0}, {1, 1});
    }
    material.SetBaseMap({});
    material.SetNormalMap({});
    material.DestroyBaseMapTextureMappingModifier();
    m_device.ReleaseAllBindings();
}

void Renderer::DrawTerrainVegetation(const ScenePass& pass)
{
    const Terrain* terrain = pass.scene.GetTerrain();
    DrawInputs& inputs = m_device.GetInputs();
    m_device.SetModelMatrix(kIdentity, &kIdentity);
    m_device.SetColorWriteEnable(true);
    inputs.fog.byHeight = pass.HasHeightFog();
    inputs.fog.enabled = !inputs.fog.byHeight;
    if (!terrain || terrain->GetVegetationLayerCount() == 0)
        return;
    inputs.ambientColor = pass.scene.GetEnvironment().ambientColor;

    for (uint32_t l = 0; l < terrain->GetVegetationLayerCount(); ++l) {
        const TerrainVegetationLayer& layer = terrain->GetVegetationLayerAt(l);
        if (layer.IsHidden() || (pass.Is(ReflectorView::Kind::Reflection) && !(layer.flags & layer.kInReflections)) ||
            (pass.Is(ReflectorView::Kind::Refraction) && !(layer.flags & layer.kInRefractions)))
            continue;
        const uint32_t count = std::min(layer.instances.GetCount(), layer.maxVisibleInstances);
        // The nearest are last.
        const std::span<const VegetationElement> shown =
            std::span(layer.instances.GetData(), layer.instances.GetCount()).last(count);
        m_device.SetDepthTestAndWriteEnable(true, true);
        if (layer.kind == uint8_t(TerrainVegetationLayer::Kind::Models))
            DrawVegetationModels(pass, layer, shown);
        else if (layer.kind == uint8_t(TerrainVegetationLayer::Kind::Billboards))
            DrawVegetationBillboards(layer, shown);
    }
    m_device.SetModelMatrix(kIdentity, &kIdentity);
    m_device.ReleaseAllBindings();
}

void Renderer::DrawVegetationBillboards(const TerrainVegetationLayer& layer, std::span<const VegetationElement> shown)
{
    m_device.SetModelMatrix(kIdentity, &kIdentity);
    GFXEffectPasses& passes = m_device.GetEffectPasses();
    if (shown.empty() || !passes.BeginVegetation())
        return;
    const TerrainVegetationLayer::Style style = layer.GetStyle();
    passes.DrawVegetation(shown, {.texture = layer.texture.Get(),
                                  .alphaReference = style.alphaReference,
                                  .windAmplitude = style.windAmplitude,
                                  .windSpeed = style.windSpeed,
                                  .filtering = TextureFiltering(style.filteringMode)});
    passes.EndVegetation();
}

void Renderer::DrawVegetationModels(const ScenePass& pass, const TerrainVegetationLayer& layer,
                                    std::span<const VegetationElement> shown)
{
    const Object* model = layer.model ? layer.model->GetDefaultObject() : nullptr;
    GFXMeshInstance* instance = model && model->HasType(ObjectType::Shape) ? FindMeshInstance(*model) : nullptr;
    if (!instance || !instance->GetMesh())
        return;
    const GFXMesh& mesh = *instance->GetMesh();
    const Sphere& sphere = mesh.GetBoundingSphere();
    const SceneLighting& lighting = m_visibleSet.GetLighting();
    for (uint32_t i = 0; i < mesh.GetSubsetCount(); ++i) {
        GFXMeshSubset& subset = *mesh.GetSubset(i);
        GFXMaterial* material = instance->GetMaterial(i) ? instance->GetMaterial(i) : m_defaultMaterial.Get();
        SetupSkinning(m_device, *instance, subset);
        if (material->HasNormalMap() && !subset.GetTangentVB())
            subset.ComputeTangents();
        m_device.SetMaterial(material);
        BindPlainGeometry(m_device, subset, 1);
        for (auto element = shown.rbegin(); element != shown.rend(); ++element) {
            const Matrix44& matrix = element->transform;
            const Vector3 centre = matrix.GetTranslation() + sphere.center;
            const float radius = matrix.TransformNormal({0, 0, sphere.radius}).Length();
            const float screenSize = pass.view.ComputeScreenSize(Sphere{centre, radius});
            Matrix44 inverse;
            inverse.SetInverse(matrix);
            m_device.SetModelMatrix(matrix, &inverse);
            const Box reach = Box::Around(Sphere{centre, radius});
            m_device.RemoveAllLights();
            if (material->Has(MaterialFlag::DynamicLighting))
                lighting.SetupBoxLights(m_device, reach);
            m_device.RemoveAllProjectors();
            m_device.GetInputs().projectorsEnabled = lighting.SetupBoxProjectors(m_device, reach);
            m_device.SetIndexBuffer(instance->ChooseIB(i, screenSize));
            m_device.DrawPrimitives({.opacity = float(element->color.GetA()) / 255.0f});
            m_device.GetInputs().projectorsEnabled = false;
        }
    }
}

} // namespace Corvane::EngineCore
