// The tree's structure: building it over the chunk grid, its record in the terrain section, and its lifetime.
#include "EngineCore/HighLevel/Terrain/TerrainChunkTree.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <algorithm>
#include <cmath>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionLightMapName = 18;
constexpr uint32_t kStoredRootSize = 2;
constexpr uint32_t kStoredNodeSize = 12;
// Far deeper than a tree over 65535 chunks can be, so that a stored chain cannot exhaust the stack.
constexpr uint32_t kMaxDepth = 32;

Ref<Object> CreateNodeObject(const Box& box)
{
    Ref<Object> object = Kernel::GetInstance().GetObjectFactory()->CreateObject(ObjectType::Shape);
    if (object) {
        const Vector3 centre = box.GetCenter();
        object->GetTransform().SetTranslation({centre.x, 0, centre.z}, Space::Global);
        object->Update(true);
    }
    return object;
}

} // namespace

TerrainChunkTree::Node::Node() = default;
TerrainChunkTree::Node::~Node() = default;
TerrainChunkTree::Node::Node(Node&&) noexcept = default;
TerrainChunkTree::Node& TerrainChunkTree::Node::operator=(Node&&) noexcept = default;

TerrainChunkTree::TerrainChunkTree(Terrain& terrain)
    : m_terrain(terrain), m_material(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>())
{
    for (Plane& plane : m_frustum.planes)
        plane = {{0, 1, 0}, 0};
    if (!m_material)
        return;
    m_material->SetCastsDynamicShadows(true);
    m_material->SetReceivesDynamicShadows(true);
    m_material->SetVertexColorEnabled(true);
    m_material->SetVertexColorMode(VertexColorMode::LightMap);
}

TerrainChunkTree::~TerrainChunkTree()
{
    m_roots.RemoveAll(true);
    m_activeNodes.RemoveAll(true);
    Clear();
}

void TerrainChunkTree::Clear()
{
    m_nodes.RemoveAll(true);
    m_sharedTextures.RemoveAll(true);
}

void TerrainChunkTree::InitNode(uint32_t node)
{
    Node& n = m_nodes[node];
    n.parent = kNone;
    n.children = {kNone, kNone, kNone, kNone};
    n.chunk = kNone;
    n.level = 0;
    n.object = nullptr;
    n.textures = {};
    n.textureKeys = {};
    n.flags = kMeshOutOfDate;
    n.holding = false;
}

void TerrainChunkTree::CopyTerrainSettings()
{
    m_box = m_terrain.GetBoundingBox();
    m_chunksX = m_terrain.GetGridWidth();
    m_chunksZ = m_terrain.GetGridHeight();
    m_chunkSize = m_chunksX ? Saturate<uint32_t>(std::abs(m_box.max.x - m_box.min.x) / float(m_chunksX)) : 0;
    m_lodThreshold = m_terrain.GetLODSwitchThreshold();
}

bool TerrainChunkTree::Build()
{
    m_roots.RemoveAll();
    m_activeNodes.RemoveAll();
    Clear();
    if (m_terrain.GetChunkCount() == 0)
        return false;
    CopyTerrainSettings();

    const uint32_t w = m_chunksX;
    const uint32_t h = m_chunksZ;
    const uint32_t m = std::min(w, h);
    const uint32_t rootCount = m == 0 ? 0 : std::max(std::max(w, h) / m, 1u);
    for (uint32_t r = 0; r < rootCount; ++r) {
        Block block{0, m, 0, m};
        if (rootCount > 1 && w < h)
            block = {r * m, r * m + m, 0, m};
        else if (rootCount > 1)
            block = {0, m, r * m, r * m + m};
        const uint32_t root = m_nodes.Emplace();
        if (root == kNone || m_roots.Add(root) == kNoIndex || !BuildNode(root, block)) {
            Log::Warning(LogCategory::None, "Not enough memory to build the terrain quadtree");
            m_roots.RemoveAll();
            Clear();
            return false;
        }
    }
    ComputeLevels();
    Log::MessageF(LogCategory::None, "Terrain quadtree built : %d nodes (total depth : %d)", int(m_nodes.GetCount()),
                  int(GetDepth()));
    return true;
}

bool TerrainChunkTree::BuildNode(uint32_t node, const Block& block)
{
    const auto [a, b, f, e] = block;
    if (b <= a + 1 && e <= f + 1) {
        const uint64_t chunk = f + uint64_t(m_chunksX) * a;
        // An incomplete grid leaves such a leaf without a chunk.
        if (chunk >= m_terrain.GetChunkCount())
            return true;
        Node& leaf = m_nodes[node];
        const TerrainChunk& source = m_terrain.GetChunkAt(uint32_t(chunk));
        leaf.chunk = uint32_t(chunk);
        leaf.object = source.object;
        leaf.box = source.box;
        leaf.textureNames[0] = source.colorMapName;
        leaf.textureNames[1] = source.normalMapName;
        return true;
    }

    const uint32_t ma = a + (b - a) / 2;
    const uint32_t mf = f + (e - f) / 2;
    const Block blocks[4] = {{a, ma, f, mf}, {ma, b, f, mf}, {a, ma, mf, e}, {ma, b, mf, e}};
    for (uint32_t k = 0; k < 4; ++k) {
        const uint32_t child = m_nodes.Emplace();
        if (child == kNoIndex)
            return false;
        m_nodes[child].parent = node;
        m_nodes[node].children[k] = child;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        if (!BuildNode(m_nodes[node].children[k], blocks[k]))
            return false;
    }

    UniteChildBoxes(node);
    m_nodes[node].object = CreateNodeObject(m_nodes[node].box);
    return true;
}

bool TerrainChunkTree::CoversChunk(uint32_t node) const
{
    const Node& n = m_nodes[node];
    if (!n.IsInner())
        return n.chunk != kNone;
    return std::ranges::any_of(n.children, [this](uint32_t child) { return CoversChunk(child); });
}

// A leaf that an incomplete grid leaves without a chunk has no place, so its box would stretch its parent's to the
// origin: only the children that stand for chunks count.
void TerrainChunkTree::UniteChildBoxes(uint32_t node)
{
    Node& inner = m_nodes[node];
    bool first = true;
    for (const uint32_t child : inner.children) {
        if (!CoversChunk(child))
            continue;
        if (first)
            inner.box = m_nodes[child].box;
        else
            inner.box.Extend(m_nodes[child].box);
        first = false;
    }
}

// From the roots down, in whatever order the nodes are stored; a tree that is loaded is known to be no deeper than
// kMaxDepth.
void TerrainChunkTree::ComputeLevels()
{
    for (const uint32_t root : m_roots)
        ComputeLevel(root);
}

uint8_t TerrainChunkTree::ComputeLevel(uint32_t node)
{
    if (!m_nodes[node].IsInner())
        return m_nodes[node].level = 0;
    const std::array<uint32_t, 4> children = m_nodes[node].children;
    const uint8_t first = ComputeLevel(children[0]);
    for (uint32_t k = 1; k < 4; ++k)
        ComputeLevel(children[k]);
    return m_nodes[node].level = uint8_t(first + 1);
}

void TerrainChunkTree::ComputeBoxes()
{
    for (const uint32_t root : m_roots)
        ComputeBox(root);
}

void TerrainChunkTree::ComputeBox(uint32_t node)
{
    if (!m_nodes[node].IsInner())
        return;
    for (const uint32_t child : m_nodes[node].children)
        ComputeBox(child);
    UniteChildBoxes(node);
}

bool TerrainChunkTree::Save(File& file)
{
    ComputeBoxes();
    bool fits = WriteCount16(file, m_roots.GetCount());
    for (const uint32_t root : m_roots)
        fits &= WriteCount16(file, root);
    fits &= WriteCount16(file, m_nodes.GetCount());
    for (const Node& node : m_nodes) {
        file << node.parent << node.chunk << node.flags;
        if (node.chunk != kNone)
            continue;
        file << node.box.min << node.box.max;
        for (const String& name : node.textureNames)
            file << name;
        for (const uint32_t child : node.children)
            file << child;
    }
    return fits;
}

bool TerrainChunkTree::Load(File& file, uint8_t version)
{
    m_roots.RemoveAll();
    m_activeNodes.RemoveAll();
    Clear();
    CopyTerrainSettings();

    const uint32_t rootCount = file.ReadCount<uint16_t>(kStoredRootSize);
    m_roots.Reserve(rootCount);
    for (uint32_t r = 0; r < rootCount; ++r)
        m_roots.Add(file.Read<uint16_t>());

    const uint32_t nodeCount = file.ReadCount<uint16_t>(kStoredNodeSize);
    bool complete = m_roots.GetCount() == rootCount && m_nodes.Reserve(nodeCount);
    for (uint32_t n = 0; n < nodeCount && !file.HasOverrun(); ++n) {
        Node scratch;
        Node& node = complete ? m_nodes[m_nodes.Emplace()] : scratch;
        file >> node.parent >> node.chunk >> node.flags;
        node.flags = (node.flags | kMeshOutOfDate) & ~kAnyTextureFailed;
        if (node.chunk != kNone)
            continue;
        file >> node.box.min >> node.box.max >> node.textureNames[0] >> node.textureNames[1];
        if (version >= kVersionLightMapName)
            file >> node.textureNames[2];
        for (String& name : node.textureNames)
            if (!CheckNameStaysInFolder(name.View(), "Terrain texture"))
                name = {};
        for (uint32_t& child : node.children)
            file >> child;
    }

    if (!complete || file.HasOverrun() || !IsProperForest()) {
        if (!file.HasOverrun())
            Log::Warning(LogCategory::LoadSave, "Terrain quadtree is damaged, building it again");
        return m_terrain.BuildChunkTree(), true;
    }

    for (Node& node : m_nodes) {
        if (node.chunk != kNone) {
            const TerrainChunk& chunk = m_terrain.GetChunkAt(node.chunk);
            node.object = chunk.object;
            node.box = chunk.box;
            node.textureNames = {chunk.colorMapName, chunk.normalMapName, chunk.lightMapName};
            node.children = {kNone, kNone, kNone, kNone};
        } else if (node.IsInner()) {
            node.object = CreateNodeObject(node.box);
        }
    }
    ComputeLevels();
    LoadRootResources();
    return true;
}

// Every node is reached once from the roots, no deeper than the bound, parents and children agree, and every leaf
// names a chunk.
bool TerrainChunkTree::IsProperForest() const
{
    const uint32_t count = m_nodes.GetCount();
    Array<uint8_t> depth;
    if (depth.AddEmpty(count) == kNoIndex)
        return false;
    Array<uint32_t> pending;
    for (const uint32_t root : m_roots) {
        if (root >= count || depth[root] != 0 || m_nodes[root].parent != kNone)
            return false;
        depth[root] = 1;
        pending.Add(root);
    }
    uint32_t reached = 0;
    while (!pending.IsEmpty()) {
        const uint32_t n = pending.GetLast();
        pending.RemoveLast();
        ++reached;
        const Node& node = m_nodes[n];
        if (node.chunk != kNone) {
            if (node.chunk >= m_terrain.GetChunkCount())
                return false;
            continue;
        }
        if (!node.IsInner())
            continue;
        for (const uint32_t child : node.children) {
            if (child >= count || depth[child] != 0 || m_nodes[child].parent != n || depth[n] >= kMaxDepth)
                return false;
            depth[child] = uint8_t(depth[n] + 1);
            pending.Add(child);
        }
    }
    return reached == count;
}

void TerrainChunkTree::LoadRootResources()
{
    for (const uint32_t root : m_roots) {
        BuildNodeMesh(root);
        LoadNodeTextures(root);
    }
}

void TerrainChunkTree::UpdateNodeObjects()
{
    const Scene* scene = m_terrain.GetOwnerScene();
    if (!scene)
        return;
    for (Node& node : m_nodes) {
        if (node.object)
            scene->GetSectorManager().UpdateObjectSector(*node.object, &node.box);
    }
}

void TerrainChunkTree::ReleaseNodeTexture(uint32_t node, uint32_t texture)
{
    Node& n = m_nodes[node];
    if (!n.textures[texture])
        return;
    if (const uint32_t key = n.textureKeys[texture]) {
        const uint32_t at = m_sharedTextures.SearchIndex(key);
        if (at != kNoIndex && --m_sharedTextures.GetAt(at).useCount == 0)
            m_sharedTextures.RemoveAt(at);
    }
    n.textureKeys[texture] = 0;
    n.textures[texture] = nullptr;
}

void TerrainChunkTree::DropNodeMesh(uint32_t node)
{
    Node& n = m_nodes[node];
    const auto* shape = n.object ? n.object->GetAttributes<ObjectShapeAttributes>() : nullptr;
    if (shape && shape->GetMeshInstance())
        shape->GetMeshInstance()->SetMesh(nullptr);
    n.flags |= kMeshOutOfDate;
}

void TerrainChunkTree::MarkHolding(uint32_t node)
{
    for (uint32_t n = node; n != kNone && !m_nodes[n].holding; n = m_nodes[n].parent)
        m_nodes[n].holding = true;
}

void TerrainChunkTree::ReleaseSubtree(uint32_t node)
{
    Node& n = m_nodes[node];
    if (!n.holding) {
        n.flags |= kMeshOutOfDate;
        return;
    }
    n.holding = false;
    DropNodeMesh(node);
    for (uint32_t k = 0; k < kTextureCount; ++k)
        ReleaseNodeTexture(node, k);
    if (!m_nodes[node].IsInner())
        return;
    for (const uint32_t child : m_nodes[node].children)
        ReleaseSubtree(child);
}

} // namespace Corvane::EngineCore
