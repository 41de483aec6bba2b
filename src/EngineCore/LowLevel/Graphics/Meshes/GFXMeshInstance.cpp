#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

bool GFXMeshInstance::CopyFrom(const GFXMeshInstance* other)
{
    if (!other || other == this)
        return other != nullptr;
    m_renderFlags = other->m_renderFlags;
    m_opacity = other->m_opacity;
    SetMesh(other->m_mesh);

    TruncateMaterials(other->GetMaterialCount());
    // Exactly: copies of one model are many, and the usual first step of the list would leave room for four subsets.
    m_materials.Reserve(other->GetMaterialCount() - GetMaterialCount());
    for (uint32_t subset = 0; subset < other->GetMaterialCount(); ++subset)
        SetMaterial(subset, other->GetMaterial(subset));
    CopyColorVBs(*other);
    return true;
}

const GFXMeshInstance::Lists GFXMeshInstance::kNoLists;

GFXMeshInstance::Lists* GFXMeshInstance::MakeLists()
{
    if (!m_lists && (m_lists = MakeOwned<Lists>(MemoryTag::Meshes)))
        m_readLists = m_lists.get();
    return m_lists.get();
}

void GFXMeshInstance::SetMesh(GFXMesh* mesh)
{
    if (mesh == m_mesh)
        return;
    m_mesh = mesh;
    RemoveRuntimeVBs();
    RemoveRuntimeDynamicIBs();
    UpdateSkinningData();
}

bool GFXMeshInstance::UpdateSkinningData()
{
    if (!m_mesh || !m_mesh->IsSkinned()) {
        m_skinningData = nullptr;
        return true;
    }
    if (!m_skinningData)
        m_skinningData = MakeRef<GFXSkinningData>(MemoryTag::Meshes);
    if (m_skinningData)
        m_skinningData->SetSkeleton(m_mesh->GetSkeleton());
    return true;
}

void GFXMeshInstance::SetMaterial(uint32_t subset, GFXMaterial* material)
{
    if (!MakeRoom(m_materials, subset) || m_materials[subset].material == material)
        return;
    MaterialEntry& entry = m_materials[subset];
    m_castingCount -= entry.castsShadows;
    m_receivingCount -= entry.receivesShadows;
    entry = {material, material && material->Has(MaterialFlag::CastsDynamicShadows),
             material && material->Has(MaterialFlag::ReceivesDynamicShadows)};
    m_castingCount += entry.castsShadows;
    m_receivingCount += entry.receivesShadows;
}

void GFXMeshInstance::TruncateMaterials(uint32_t count)
{
    while (GetMaterialCount() > count) {
        SetMaterial(GetMaterialCount() - 1, nullptr);
        m_materials.RemoveLast();
    }
}

void GFXMeshInstance::SetLightMapTexture(GFXTexture* texture)
{
    if (texture == m_lightMapTexture)
        return;
    m_lightMapTexture = texture;
    m_lightMapAssigned = true;
}

} // namespace Corvane::EngineCore
