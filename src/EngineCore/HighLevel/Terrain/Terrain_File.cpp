// The terrain section of a scene file: one version byte for all of its records, six sub-sections, and the flags.
#include "EngineCore/HighLevel/Terrain/Terrain.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionMaterialColors = 4;
constexpr uint8_t kVersionHeightMapReferences = 10;
constexpr uint8_t kVersionGridHeader = 11;
constexpr uint8_t kVersionChunkTree = 12;
constexpr uint8_t kVersionModifierMasks = 13;
constexpr uint8_t kVersionModifierParam1 = 14;
constexpr uint8_t kVersionFlags = 17;
constexpr uint8_t kVersionModifierByte0 = 19;
constexpr uint8_t kVersionStoresDynamicLights = 22;
constexpr uint8_t kVersionEmissiveColor = 26;
constexpr uint8_t kVersionNodeGridResolution = 31;
constexpr uint8_t kVersionRoads = 32;
constexpr uint8_t kVersionExtraSetting = 34;

// Least sizes in the file, for checking counts.
constexpr uint32_t kStoredChunkSize = 4 + 12 + 24 + 7 + 2 * 4 + 4;
constexpr uint32_t kStoredModifierSize = 2 + 4 + 12 * 4 + 2;
constexpr uint32_t kStoredLayerSize = 8;

template <class Body>
void ReadSubsection(File& file, Body body)
{
    if (const FileSection section{file})
        body();
}

template <class Body>
bool WriteSubsection(File& file, Body body)
{
    const FileSection section{file};
    return body();
}

template <class Item, MemoryTag Tag, class Add, class Read>
void ReadRecords(File& file, uint32_t count, Array<Item, Tag>& items, Add add, Read read)
{
    items.Reserve(count);
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        uint32_t index;
        if (add(index)) {
            read(items[index], index);
        } else {
            // Out of memory: the record is read all the same, so that the next ones stay in step.
            Item scratch;
            read(scratch, kNoIndex);
        }
    }
}

void TransferResourceReference(File& file, Ref<Resource>& resource)
{
    if (!file.IsReadOnly()) {
        file << uint8_t(resource ? uint8_t(resource->GetType()) : 0);
        if (resource)
            file << resource->GetNameForSave();
        return;
    }
    const auto type = file.Read<uint8_t>();
    if (type == 0)
        return;
    const auto name = file.Read<String>();
    if (!file.HasOverrun())
        resource = Resource::GetFactory().GetResource(Resource::Type(type), name);
}

template <class Self>
void TransferModifier(Self& modifier, File& file, uint8_t version)
{
    file.Transfer(modifier.bytes[1], modifier.bytes[2]);
    if (version >= kVersionModifierByte0)
        file.Transfer(modifier.bytes[0]);
    file.Transfer(modifier.param0);
    if (version >= kVersionModifierParam1)
        file.Transfer(modifier.param1);
    file.Transfer(modifier.values);
    if (version >= kVersionHeightMapReferences) {
        TransferResourceReference(file, modifier.heightMaps[0]);
        TransferResourceReference(file, modifier.heightMaps[1]);
    }
}

} // namespace

bool Terrain::Load(File& file)
{
    const auto version = file.Read<uint8_t>();
    LoadChunks(file, version);
    LoadGeometryModifiers(file, version);
    LoadMaterialLayers(file, version);
    LoadVegetationLayers(file, version);
    if (version >= kVersionRoads)
        LoadRoadLayers(file, version);

    if (version >= kVersionChunkTree) {
        UpdateBoundsAndGridSize();
        ReadSubsection(file, [&] { m_chunkTree.Load(file, version); });
    } else {
        BuildChunkTree();
    }

    if (version >= kVersionFlags)
        file >> m_flags;
    if (version < kVersionStoresDynamicLights)
        m_flags |= kDynamicLights;

    // So that the frames to come find room for everything that they may list.
    m_sortedChunks.Reserve(m_chunks.GetCount());
    for (uint32_t layer = 0; layer < m_vegetationLayers.GetCount(); ++layer) {
        uint64_t anchors = 0;
        for (const TerrainChunk& chunk : m_chunks) {
            if (const TerrainChunk::VegetationInfos* infos = chunk.vegetation.Get(layer))
                anchors += infos->anchors.GetCount();
        }
        m_vegetationLayers[layer].instances.Reserve(anchors);
    }

    Log::MessageF(LogCategory::LoadSave, "Terrain loaded (%d chunks, %d nodes, %d levels)", int(m_chunks.GetCount()),
                  int(m_chunkTree.GetNodeCount()), int(m_chunkTree.GetDepth()));
    return true;
}

void Terrain::LoadChunks(File& file, uint8_t version)
{
    ReadSubsection(file, [&] {
        if (version >= kVersionGridHeader)
            file >> m_boundingBox.min >> m_boundingBox.max;
        const uint32_t count = file.ReadCount<uint16_t>(kStoredChunkSize);
        if (version >= kVersionGridHeader)
            file >> m_gridWidth >> m_gridHeight;
        if (version >= kVersionNodeGridResolution)
            file >> m_nodeGridResolution;
        if (version >= kVersionExtraSetting)
            file >> m_extraSetting;

        ReadRecords(
            file, count, m_chunks, [&](uint32_t& index) { return AddChunk(index); },
            [&](TerrainChunk& chunk, uint32_t) { chunk.Load(file, version); });
        if (version < kVersionGridHeader)
            UpdateBoundsAndGridSize();
    });
}

void Terrain::LoadGeometryModifiers(File& file, uint8_t version)
{
    ReadSubsection(file, [&] {
        const uint32_t count = file.ReadCount<uint16_t>(kStoredModifierSize);
        ReadRecords(
            file, count, m_geometryModifiers, [&](uint32_t& index) { return AddGeometryModifier(index); },
            [&](GeometryModifier& modifier, uint32_t) {
                TransferModifier(modifier, file, version);
                modifier.masks.Load(file, version >= kVersionModifierMasks);
            });
    });
}

void Terrain::LoadMaterialLayers(File& file, uint8_t version)
{
    ReadSubsection(file, [&] {
        if (version >= kVersionEmissiveColor)
            file >> m_colors[0];
        if (version >= kVersionMaterialColors)
            file >> m_colors[1] >> m_colors[2] >> m_colors[3];
        LoadCoveringLayers(file, version, m_materialLayers, &TerrainChunk::materials);
    });
}

void Terrain::LoadVegetationLayers(File& file, uint8_t version)
{
    ReadSubsection(file, [&] { LoadCoveringLayers(file, version, m_vegetationLayers, &TerrainChunk::vegetation); });
}

// Each chunk that a layer covers gets an entry under the layer's index; one that it already has, with the vegetation
// that its record brought, stays as it is.
template <class Layer, class Entries>
void Terrain::LoadCoveringLayers(File& file, uint8_t version, Array<Layer, MemoryTag::Terrain>& layers,
                                 Entries TerrainChunk::*entries)
{
    const uint32_t count = file.ReadCount<uint16_t>(kStoredLayerSize);
    ReadRecords(
        file, count, layers, [&](uint32_t& index) { return Append(layers, index); },
        [&](Layer& layer, uint32_t index) {
            if (!layer.Load(file, version) || index == kNoIndex)
                return;
            for (const uint32_t c : layer.coverage.chunks) {
                if (c < m_chunks.GetCount() && !(m_chunks[c].*entries).Contains(index))
                    (m_chunks[c].*entries).AddEmpty(index);
            }
        });
}

void Terrain::LoadRoadLayers(File& file, uint8_t version)
{
    ReadSubsection(file, [&] {
        const uint32_t count = file.ReadCount<uint16_t>(kStoredLayerSize);
        ReadRecords(
            file, count, m_roadLayers, [&](uint32_t& index) { return AddRoadLayer(index); },
            [&](TerrainRoadLayer& layer, uint32_t) { layer.Load(file, version); });
    });
}

bool Terrain::Save(File& file)
{
    file << kFileVersion;
    bool fits = SaveChunks(file);
    fits &= SaveGeometryModifiers(file);
    fits &= SaveMaterialLayers(file);
    fits &= SaveVegetationLayers(file);
    fits &= SaveRoadLayers(file);
    fits &= WriteSubsection(file, [&] { return m_chunkTree.Save(file); });
    file << m_flags;
    if (!fits)
        Log::Warning(LogCategory::LoadSave, "Terrain has too many chunks, layers or nodes to be saved");
    return fits;
}

bool Terrain::SaveChunks(File& file)
{
    UpdateBoundsAndGridSize();
    StitchAllChunkBorders();
    return WriteSubsection(file, [&] {
        file << m_boundingBox.min << m_boundingBox.max;
        bool fits = WriteCount16(file, m_chunks.GetCount());
        file << m_gridWidth << m_gridHeight << m_nodeGridResolution << m_extraSetting;
        for (TerrainChunk& chunk : m_chunks) {
            chunk.geometry.SetFlag(TerrainGeometryMap::kOnlyBorderNormals, HasFlag(kOnlyBorderNormals));
            fits &= chunk.Save(file);
        }
        return fits;
    });
}

bool Terrain::SaveGeometryModifiers(File& file)
{
    return WriteSubsection(file, [&] {
        bool fits = WriteCount16(file, m_geometryModifiers.GetCount());
        for (GeometryModifier& modifier : m_geometryModifiers) {
            TransferModifier(modifier, file, kFileVersion);
            fits &= modifier.masks.Save(file);
        }
        return fits;
    });
}

bool Terrain::SaveMaterialLayers(File& file)
{
    return WriteSubsection(file, [&] {
        file << m_colors[0] << m_colors[1] << m_colors[2] << m_colors[3];
        bool fits = WriteCount16(file, m_materialLayers.GetCount());
        for (TerrainMaterialLayer& layer : m_materialLayers)
            fits &= layer.Save(file);
        return fits;
    });
}

bool Terrain::SaveVegetationLayers(File& file)
{
    return WriteSubsection(file, [&] {
        bool fits = WriteCount16(file, m_vegetationLayers.GetCount());
        for (TerrainVegetationLayer& layer : m_vegetationLayers)
            fits &= layer.Save(file);
        return fits;
    });
}

bool Terrain::SaveRoadLayers(File& file)
{
    return WriteSubsection(file, [&] {
        bool fits = WriteCount16(file, m_roadLayers.GetCount());
        for (TerrainRoadLayer& layer : m_roadLayers)
            fits &= layer.Save(file);
        return fits;
    });
}

} // namespace Corvane::EngineCore
