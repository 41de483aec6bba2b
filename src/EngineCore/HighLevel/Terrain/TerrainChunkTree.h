// The quad tree over a terrain's chunks. Its leaves are the chunks and its inner nodes stand for square blocks of them;
// every frame it chooses the nodes that are drawn, builds their meshes and streams their textures a little at a time.
// Owned by its terrain, which it refers back to. The height and normal queries are const and keep no cache, so the
// particle updater may ask them; everything else runs on the main thread.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Math/Frustum.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <array>

namespace Corvane::EngineCore {

class File;
class GFXMaterial;
class GFXTexture;
class Object;
class Terrain;

class TerrainChunkTree {
public:
    static constexpr uint32_t kNone = 0xFFFFFFFF;
    static constexpr uint32_t kTextureCount = 3; // colour, normal and light map

    // Node flags.
    static constexpr uint32_t kMeshOutOfDate = 0x2;
    static constexpr uint32_t kTextureFailed[kTextureCount] = {0x4, 0x8, 0x10};
    static constexpr uint32_t kAnyTextureFailed = 0x4 | 0x8 | 0x10;

    struct Node {
        Node();
        ~Node();
        Node(Node&&) noexcept;
        Node& operator=(Node&&) noexcept;

        bool IsInner() const { return children[0] != kNone; }

        uint32_t parent = kNone;
        std::array<uint32_t, 4> children{kNone, kNone, kNone, kNone};
        uint32_t chunk = kNone;
        uint32_t flags = kMeshOutOfDate;
        Box box;
        uint8_t level = 0;
        Ref<Object> object; // a leaf's is its chunk's
        std::array<String, kTextureCount> textureNames;
        std::array<Ref<GFXTexture>, kTextureCount> textures;
        std::array<uint32_t, kTextureCount> textureKeys{};
        bool holding = false; // it or a descendant has a mesh or a texture
    };

    // A node chosen for this frame, with the textures to draw it with: its own, or those of an ancestor, of which it
    // then takes the part given by the UV offset and scale (z first, then x).
    struct ActiveNode {
        uint32_t node = kNone;
        float distance = 0; // squared, from the camera
        bool visible = false;
        std::array<GFXTexture*, kTextureCount> textures{};
        Vector2 uvOffset{0, 0};
        Vector2 uvScale{1, 1};
    };

    struct TextureInfo {
        GFXTexture* texture = nullptr;
        uint32_t useCount = 0;
    };

    explicit TerrainChunkTree(Terrain& terrain);
    TerrainChunkTree(const TerrainChunkTree&) = delete;
    TerrainChunkTree& operator=(const TerrainChunkTree&) = delete;
    ~TerrainChunkTree();

    // Structure
    bool Build();
    bool Save(File& file);
    // A record that is not a proper forest over the terrain's chunks is passed over, and the tree built instead.
    bool Load(File& file, uint8_t version);
    void Clear();
    void UpdateNodeObjects();

    uint32_t GetNodeCount() const { return m_nodes.GetCount(); }
    const Node& GetNodeAt(uint32_t node) const { return m_nodes[node]; }
    std::span<const uint32_t> GetRoots() const { return m_roots; }
    // Of the first root, plus one; 0 without roots.
    uint32_t GetDepth() const { return m_roots.IsEmpty() ? 0 : m_nodes[m_roots[0]].level + 1u; }
    GFXMaterial* GetMaterial() const { return m_material.Get(); }

    // Queries, without a test of the terrain's box.
    float GetHeightAt(float x, float z, bool interpolated) const;
    Vector3 GetNormalAt(float x, float z, bool interpolated) const;

    // Level of detail and streaming
    void UpdateActiveNodes(Object* camera);
    std::span<const ActiveNode> GetActiveNodes() const { return m_activeNodes; }
    float GetTextureProgress() const { return m_textureProgress; }
    void SetLODSwitchThreshold(float threshold) { m_lodThreshold = threshold; }
    bool NodeTexturesCanBeIgnored(uint32_t node) const;
    bool BuildNodeMesh(uint32_t node);
    bool LoadNodeTextures(uint32_t node);
    const String& GetPendingCacheFile() const { return m_pendingCacheFile; }
    uint32_t GetSharedTextureCount() const { return m_sharedTextures.GetCount(); }

    void InitNode(uint32_t node);
    void DropNodeMesh(uint32_t node);
    void ReleaseNodeTexture(uint32_t node, uint32_t texture);
    void ReleaseSubtree(uint32_t node);
    // Tells the ancestors that the node now holds a mesh or a texture.
    void MarkHolding(uint32_t node);

private:
    struct Block {
        uint32_t firstRow, endRow, firstColumn, endColumn;
    };

    void CopyTerrainSettings();
    bool BuildNode(uint32_t node, const Block& block);
    void ComputeLevels();
    uint8_t ComputeLevel(uint32_t node);
    void ComputeBoxes();
    void ComputeBox(uint32_t node);
    bool CoversChunk(uint32_t node) const;
    void UniteChildBoxes(uint32_t node);
    bool IsProperForest() const;
    void LoadRootResources();

    // Where a world position falls: the chunk's map (null when there is none) and the local coordinates on it.
    struct Place {
        const class TerrainGeometryMap* map = nullptr;
        float u = 0;
        float v = 0;
    };
    Place Locate(float x, float z) const;

    bool SelectNode(uint32_t node, const class ObjectCameraAttributes& view);
    void AppendActiveNode(uint32_t node);
    uint32_t BorrowAncestorTextures(ActiveNode& entry);
    bool IsNodeComplete(uint32_t node) const;
    bool LoadRootTextures(Node& node);
    bool LoadPackedTextures(Node& node);
    bool LoadCachedTextures(uint32_t node);
    void UpdatePendingCacheFile();
    bool IsSlotWanted(const Node& node, uint32_t slot) const;

    Terrain& m_terrain;
    Box m_box;
    uint32_t m_chunksX = 0;
    uint32_t m_chunksZ = 0;
    uint32_t m_chunkSize = 0;
    Array<uint32_t> m_roots;
    Array<Node> m_nodes;
    Array<ActiveNode> m_activeNodes;
    IntegerHashTable<TextureInfo> m_sharedTextures;
    uint32_t m_loadInterval = 1;
    uint32_t m_framesSinceLoad = 0;
    Vector3 m_cameraPosition;
    Frustum m_frustum;
    float m_textureProgress = 1;
    float m_lodThreshold = 0.5f;
    String m_pendingCacheFile;
    uint32_t m_pendingNode = kNone; // and its slot, that asked for the pending file
    uint32_t m_pendingSlot = 0;
    Ref<GFXMaterial> m_material;
    uint8_t m_terrainsQuality = 4;
    String m_basePath;
};

} // namespace Corvane::EngineCore
