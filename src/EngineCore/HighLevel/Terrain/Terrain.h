// The terrain of one scene: a grid of chunks, each a height field with its own scene object, the quad tree over them
// that picks the level of detail every frame, its material, vegetation and road layers, its geometry modifiers and the
// settings that the renderer reads. A scene owns at most one, kept in one section of its file. Main thread only, but
// for the height and normal queries, which are const and keep no cache, so that the particle updater may ask them.
#pragma once

#include "EngineCore/HighLevel/Terrain/TerrainChunk.h"
#include "EngineCore/HighLevel/Terrain/TerrainChunkTree.h"
#include "EngineCore/HighLevel/Terrain/TerrainLayers.h"

#include <limits>
#include <optional>

namespace Corvane::EngineCore {

class Scene;
struct ResourceSearch;

class Terrain {
public:
    static constexpr uint8_t kFileVersion = 37;

    enum Flag : uint32_t {
        kLightMapUVTransform = 0x02,
        kReceivesShadows = 0x04,
        kCastsShadows = 0x08,
        kDynamicLights = 0x10,
        kCollisionGeometry = 0x20,
        kOnlyBorderNormals = 0x40,
        kSkipNodeTextureNames = 0x80,
    };

    struct GeometryModifier {
        static constexpr float kRangeMin = std::numeric_limits<float>::min();
        static constexpr float kRangeMax = std::numeric_limits<float>::max();

        GeometryModifier();
        ~GeometryModifier();
        GeometryModifier(GeometryModifier&&) noexcept;
        GeometryModifier& operator=(GeometryModifier&&) noexcept;

        std::array<uint8_t, 3> bytes{};
        float param0 = 1.0f;
        float param1 = 0.5f;
        // Two ranges, each from the smallest positive normal float to the largest finite one, then eight more values,
        // all only kept.
        std::array<float, 12> values{kRangeMin, kRangeMax, kRangeMin, kRangeMax};
        std::array<Ref<Resource>, 2> heightMaps;
        TerrainChunkMasks masks;
    };

    struct SortedChunk {
        float sqrDistance = 0;
        uint32_t flags = 0; // kInsideFrustum
        uint32_t chunkIndex = 0;
    };
    static constexpr uint32_t kInsideFrustum = 0x02;

    Terrain();
    Terrain(const Terrain&) = delete;
    Terrain& operator=(const Terrain&) = delete;
    ~Terrain();

    Scene* GetOwnerScene() const { return m_ownerScene; }
    void SetOwnerScene(Scene* scene) { m_ownerScene = scene; }

    // Chunks. A chunk's index is its place in the array.
    bool AddChunk(uint32_t& index);
    void RemoveChunkAt(uint32_t index);
    void RemoveAllChunks();
    uint32_t GetChunkCount() const { return m_chunks.GetCount(); }
    TerrainChunk& GetChunkAt(uint32_t index) { return m_chunks[index]; }
    const TerrainChunk& GetChunkAt(uint32_t index) const { return m_chunks[index]; }

    // Layers and modifiers. Removing a layer renumbers the chunks' entries of the later ones.
    bool AddMaterialLayer(uint32_t& index) { return Append(m_materialLayers, index); }
    bool AddVegetationLayer(uint32_t& index) { return Append(m_vegetationLayers, index); }
    bool AddRoadLayer(uint32_t& index) { return Append(m_roadLayers, index); }
    bool AddGeometryModifier(uint32_t& index) { return Append(m_geometryModifiers, index); }
    void RemoveMaterialLayerAt(uint32_t index);
    void RemoveVegetationLayerAt(uint32_t index);
    void RemoveGeometryModifierAt(uint32_t index);
    void RemoveAllMaterialLayers();
    void RemoveAllVegetationLayers();
    void RemoveAllGeometryModifiers();
    uint32_t GetMaterialLayerCount() const { return m_materialLayers.GetCount(); }
    uint32_t GetVegetationLayerCount() const { return m_vegetationLayers.GetCount(); }
    uint32_t GetRoadLayerCount() const { return m_roadLayers.GetCount(); }
    uint32_t GetGeometryModifierCount() const { return m_geometryModifiers.GetCount(); }
    TerrainMaterialLayer& GetMaterialLayerAt(uint32_t index) { return m_materialLayers[index]; }
    TerrainVegetationLayer& GetVegetationLayerAt(uint32_t index) { return m_vegetationLayers[index]; }
    const TerrainVegetationLayer& GetVegetationLayerAt(uint32_t index) const { return m_vegetationLayers[index]; }
    TerrainRoadLayer& GetRoadLayerAt(uint32_t index) { return m_roadLayers[index]; }
    // None when any of the three indices names nothing.
    std::optional<Vector3> GetRoadPointPosition(uint32_t road, uint32_t curve, uint32_t point) const;
    GeometryModifier& GetGeometryModifierAt(uint32_t index) { return m_geometryModifiers[index]; }

    // The grid
    const Box& GetBoundingBox() const { return m_boundingBox; }
    uint16_t GetGridWidth() const { return m_gridWidth; }
    uint16_t GetGridHeight() const { return m_gridHeight; }
    void UpdateBoundsAndGridSize();
    bool BuildChunkTree();
    bool GetNextChunkInRow(uint32_t chunk, uint32_t& next) const;
    bool GetPreviousChunkInRow(uint32_t chunk, uint32_t& previous) const;
    bool GetChunkInNextRow(uint32_t chunk, uint32_t& next) const;
    bool GetChunkInPreviousRow(uint32_t chunk, uint32_t& previous) const;
    void StitchChunkBorders(uint32_t chunk);
    void StitchAllChunkBorders();
    TerrainChunkTree& GetChunkTree() { return m_chunkTree; }
    const TerrainChunkTree& GetChunkTree() const { return m_chunkTree; }

    // Settings
    uint32_t GetFlags() const { return m_flags; }
    void SetFlags(uint32_t flags) { m_flags = flags; }
    bool HasFlag(Flag flag) const { return (m_flags & flag) != 0; }
    GFXColor GetEmissiveColor() const { return m_colors[0]; }
    GFXColor GetAmbientColor() const { return m_colors[1]; }
    GFXColor GetDiffuseColor() const { return m_colors[2]; }
    GFXColor GetSpecularColor() const { return m_colors[3]; }
    uint8_t GetNodeGridResolution() const { return m_nodeGridResolution; }
    void SetNodeGridResolution(uint8_t resolution) { m_nodeGridResolution = resolution; }
    uint8_t GetTextureFilteringMode() const { return m_textureFilteringMode; }
    void SetTextureFilteringMode(uint8_t mode) { m_textureFilteringMode = mode; }
    float GetLODSwitchThreshold() const { return m_lodSwitchThreshold; }
    void SetLODSwitchThreshold(float threshold);
    void SetVegetationLayerTextureFilteringModeAt(uint32_t layer, uint8_t mode);
    // The caller checks the layer against the count.
    void SetVegetationLayerEnabledAt(uint32_t layer, bool enabled);
    const String& GetTextureFolder() const { return m_textureFolder; }
    void SetTextureFolder(std::string_view folder);

    // Queries. False outside the box, whose edges count as inside, and for a terrain without chunks.
    bool GetHeightAt(float x, float z, float& height) const;
    bool GetNormalAt(float x, float z, Vector3& normal) const;
    bool GetHeightAndNormalAt(float x, float z, float& height, Vector3& normal) const;
    // 1 when every drawn node has its textures.
    float GetStatus() const { return m_chunkTree.GetTextureProgress(); }
    Vector3 GetChunkPositionAt(uint32_t chunk) const;

    // The frame: the level of detail, then the vegetation instances to draw.
    void Render(Object* camera);
    std::span<const SortedChunk> GetSortedChunks() const { return m_sortedChunks; }

    bool SearchReferencedResources(ResourceSearch& search, bool skipModifiersAndMaterials) const;

    // Load reads a section of any version; Save writes the current one, and fails when a count does not fit.
    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file);

private:
    template <class T, MemoryTag Tag>
    static bool Append(Array<T, Tag>& items, uint32_t& index)
    {
        index = items.Emplace();
        return index != kNoIndex;
    }
    template <class Layer, class Entries>
    void RemoveLayerAt(Array<Layer, MemoryTag::Terrain>& layers, Entries TerrainChunk::*entries, uint32_t index);
    template <class Layer, class Entries>
    void LoadCoveringLayers(File& file, uint8_t version, Array<Layer, MemoryTag::Terrain>& layers,
                            Entries TerrainChunk::*entries);
    bool IsInside(float x, float z) const;

    void LoadChunks(File& file, uint8_t version);
    void LoadGeometryModifiers(File& file, uint8_t version);
    void LoadMaterialLayers(File& file, uint8_t version);
    void LoadVegetationLayers(File& file, uint8_t version);
    void LoadRoadLayers(File& file, uint8_t version);
    bool SaveChunks(File& file);
    bool SaveGeometryModifiers(File& file);
    bool SaveMaterialLayers(File& file);
    bool SaveVegetationLayers(File& file);
    bool SaveRoadLayers(File& file);

    void AddVegetationInstances(const SortedChunk& sorted, const Vector3& eye, const Frustum& frustum);

    Array<TerrainChunk, MemoryTag::Terrain> m_chunks;
    Array<GeometryModifier, MemoryTag::Terrain> m_geometryModifiers;
    Array<TerrainVegetationLayer, MemoryTag::Terrain> m_vegetationLayers;
    Array<TerrainRoadLayer, MemoryTag::Terrain> m_roadLayers;
    Array<TerrainMaterialLayer, MemoryTag::Terrain> m_materialLayers;
    std::array<GFXColor, 4> m_colors{GFXColor(0x000000FF), GFXColor(0x404040FF), GFXColor(0x808080FF),
                                     GFXColor(0x000000FF)}; // emissive, ambient, diffuse, specular
    Box m_boundingBox;
    uint16_t m_gridWidth = 0;
    uint16_t m_gridHeight = 0;
    uint8_t m_nodeGridResolution = 32;
    uint8_t m_textureFilteringMode = 1;
    uint16_t m_extraSetting = 1024; // only kept
    uint32_t m_flags = 0;
    float m_lodSwitchThreshold = 0.5f;
    Scene* m_ownerScene = nullptr;
    TerrainChunkTree m_chunkTree{*this};
    Array<SortedChunk, MemoryTag::Terrain> m_sortedChunks;
    String m_textureFolder;
};

} // namespace Corvane::EngineCore
