#include "EngineCore/HighLevel/Terrain/Terrain.h"

#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {

namespace {

constexpr Box kNewChunkBox{{-16, -16, -16}, {16, 16, 16}};

bool AddName(ResourceSearch& search, Resource::Type type, const String& name)
{
    return !name.IsEmpty() && search.Wants(type) && !search.modifiedOnly && search.found.AddIfNotPresent({type, name});
}

} // namespace

Terrain::GeometryModifier::GeometryModifier() = default;
Terrain::GeometryModifier::~GeometryModifier() = default;
Terrain::GeometryModifier::GeometryModifier(GeometryModifier&&) noexcept = default;
Terrain::GeometryModifier& Terrain::GeometryModifier::operator=(GeometryModifier&&) noexcept = default;

Terrain::Terrain() = default;

Terrain::~Terrain()
{
    m_ownerScene = nullptr;
    RemoveAllChunks();
    RemoveAllMaterialLayers();
    RemoveAllVegetationLayers();
    RemoveAllGeometryModifiers();
    m_roadLayers.RemoveAll(true);
}

bool Terrain::AddChunk(uint32_t& index)
{
    const Ref<Object> object =
        Kernel::GetInstance().GetObjectFactory()->CreateObject({ObjectType::Shape, ObjectType::Collider});
    if (!object)
        return false;
    index = m_chunks.Emplace();
    if (index == kNoIndex)
        return false;
    TerrainChunk& chunk = m_chunks[index];
    chunk.box = kNewChunkBox;
    chunk.object = object;
    return true;
}

void Terrain::RemoveChunkAt(uint32_t index)
{
    if (index < m_chunks.GetCount())
        m_chunks.RemoveAt(index);
}

void Terrain::RemoveAllChunks()
{
    while (!m_chunks.IsEmpty())
        m_chunks.RemoveLast();
}

template <class Layer, class Entries>
void Terrain::RemoveLayerAt(Array<Layer, MemoryTag::Terrain>& layers, Entries TerrainChunk::*entries, uint32_t index)
{
    if (index >= layers.GetCount())
        return;
    const uint32_t chunkCount = m_chunks.GetCount();
    for (const uint32_t c : layers[index].coverage.chunks) {
        if (c < chunkCount)
            (m_chunks[c].*entries).Remove(index);
    }
    for (uint32_t later = index + 1; later < layers.GetCount(); ++later) {
        for (const uint32_t c : layers[later].coverage.chunks) {
            if (c >= chunkCount)
                continue;
            Entries& table = m_chunks[c].*entries;
            auto* entry = table.Get(later);
            if (!entry)
                continue;
            auto moved = std::move(*entry);
            table.Remove(later);
            table.Add(later - 1, std::move(moved));
        }
    }
    layers.RemoveAt(index);
}

void Terrain::RemoveMaterialLayerAt(uint32_t index)
{
    RemoveLayerAt(m_materialLayers, &TerrainChunk::materials, index);
}

void Terrain::RemoveVegetationLayerAt(uint32_t index)
{
    RemoveLayerAt(m_vegetationLayers, &TerrainChunk::vegetation, index);
}

void Terrain::RemoveGeometryModifierAt(uint32_t index)
{
    if (index < m_geometryModifiers.GetCount())
        m_geometryModifiers.RemoveAt(index);
}

void Terrain::RemoveAllMaterialLayers()
{
    while (!m_materialLayers.IsEmpty())
        RemoveMaterialLayerAt(m_materialLayers.GetCount() - 1);
}

void Terrain::RemoveAllVegetationLayers()
{
    while (!m_vegetationLayers.IsEmpty())
        RemoveVegetationLayerAt(m_vegetationLayers.GetCount() - 1);
}

void Terrain::RemoveAllGeometryModifiers()
{
    while (!m_geometryModifiers.IsEmpty())
        RemoveGeometryModifierAt(m_geometryModifiers.GetCount() - 1);
}

void Terrain::SetLODSwitchThreshold(float threshold)
{
    m_lodSwitchThreshold = threshold;
    m_chunkTree.SetLODSwitchThreshold(threshold);
}

void Terrain::SetVegetationLayerTextureFilteringModeAt(uint32_t layer, uint8_t mode)
{
    if (layer < m_vegetationLayers.GetCount())
        m_vegetationLayers[layer].filteringMode = mode;
}

void Terrain::SetVegetationLayerEnabledAt(uint32_t layer, bool enabled)
{
    if (layer >= m_vegetationLayers.GetCount())
        return;
    uint8_t& flags = m_vegetationLayers[layer].flags;
    flags = enabled ? flags & ~TerrainVegetationLayer::kHidden : flags | TerrainVegetationLayer::kHidden;
}

void Terrain::SetTextureFolder(std::string_view folder)
{
    m_textureFolder = folder;
    if (!folder.empty() && folder.back() != '/')
        m_textureFolder += "/";
}

bool Terrain::IsInside(float x, float z) const
{
    const Box& box = m_boundingBox;
    return !m_chunks.IsEmpty() && x >= box.min.x && x <= box.max.x && z >= box.min.z && z <= box.max.z;
}

bool Terrain::GetHeightAt(float x, float z, float& height) const
{
    if (!IsInside(x, z))
        return false;
    height = m_chunkTree.GetHeightAt(x, z, true);
    return true;
}

bool Terrain::GetNormalAt(float x, float z, Vector3& normal) const
{
    if (!IsInside(x, z))
        return false;
    normal = m_chunkTree.GetNormalAt(x, z, true);
    return true;
}

bool Terrain::GetHeightAndNormalAt(float x, float z, float& height, Vector3& normal) const
{
    if (!IsInside(x, z))
        return false;
    height = m_chunkTree.GetHeightAt(x, z, true);
    normal = m_chunkTree.GetNormalAt(x, z, true);
    return true;
}

std::optional<Vector3> Terrain::GetRoadPointPosition(uint32_t road, uint32_t curve, uint32_t point) const
{
    if (road >= m_roadLayers.GetCount() || curve >= m_roadLayers[road].curves.GetCount())
        return std::nullopt;
    const Curve3& points = m_roadLayers[road].curves[curve];
    return point < points.GetPointCount() ? std::optional(points.GetPointAt(point)) : std::nullopt;
}

Vector3 Terrain::GetChunkPositionAt(uint32_t chunk) const
{
    const Object* object = chunk < m_chunks.GetCount() ? m_chunks[chunk].object.Get() : nullptr;
    return object ? object->GetTransform().GetTranslation(Space::Global) : Vector3();
}

bool Terrain::SearchReferencedResources(ResourceSearch& search, bool skipModifiersAndMaterials) const
{
    using Type = Resource::Type;
    bool added = false;
    for (const uint32_t root : m_chunkTree.GetRoots()) {
        for (const Ref<GFXTexture>& texture : m_chunkTree.GetNodeAt(root).textures)
            added |= search.Add(texture.Get());
    }
    if (!HasFlag(kSkipNodeTextureNames)) {
        for (uint32_t n = 0; n < m_chunkTree.GetNodeCount(); ++n) {
            const TerrainChunkTree::Node& node = m_chunkTree.GetNodeAt(n);
            if (node.parent == TerrainChunkTree::kNone)
                continue;
            for (const String& name : node.textureNames)
                added |= AddName(search, Type::Texture, name);
        }
    }
    if (!skipModifiersAndMaterials) {
        for (const GeometryModifier& modifier : m_geometryModifiers) {
            for (const Ref<Resource>& map : modifier.heightMaps)
                added |= search.Add(map.Get());
        }
        for (const TerrainMaterialLayer& layer : m_materialLayers) {
            added |= AddName(search, Type::Texture, layer.firstTextureName);
            added |= AddName(search, Type::Texture, layer.secondTextureName);
        }
    }
    for (const TerrainVegetationLayer& layer : m_vegetationLayers) {
        if (layer.kind == uint8_t(TerrainVegetationLayer::Kind::Billboards))
            added |= search.Add(layer.texture.Get());
        else if (layer.kind == uint8_t(TerrainVegetationLayer::Kind::Models) && layer.model &&
                 layer.model->GetDefaultObject())
            added |= layer.model->GetDefaultObject()->SearchReferencedResources(search);
    }
    return added;
}

} // namespace Corvane::EngineCore
