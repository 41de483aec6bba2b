// The frame's level of detail: which nodes are drawn, with which textures, and which meshes and textures are let go.
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kAllLevelsQuality = 4;

bool IsBefore(const TerrainChunkTree::ActiveNode& a, const TerrainChunkTree::ActiveNode& b)
{
    if (a.visible != b.visible)
        return a.visible;
    return std::strong_order(a.distance, b.distance) < 0;
}

} // namespace

void TerrainChunkTree::UpdateActiveNodes(Object* camera)
{
    const auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    if (!view)
        return;
    m_cameraPosition = camera->GetTransform().GetTranslation(Space::Global);
    m_frustum = view->GetFrustum();
    // Only when it changed: the particle updater may be reading it.
    if (m_box != m_terrain.GetBoundingBox())
        m_box = m_terrain.GetBoundingBox();

    if (m_basePath.GetLength() < 2 && m_terrain.GetOwnerScene())
        m_basePath = m_terrain.GetOwnerScene()->GetName().GetPathPart(false, true);

    const std::span<Game* const> games = Kernel::GetInstance().GetGameFactory()->GetGames();
    if (!games.empty()) {
        const auto quality = uint8_t(games[0]->GetOption(GameOption::TerrainsQuality));
        if (quality != m_terrainsQuality) {
            m_terrainsQuality = quality;
            for (uint32_t n = 0; n < m_nodes.GetCount(); ++n) {
                if (!NodeTexturesCanBeIgnored(n))
                    continue;
                for (uint32_t k = 0; k < kTextureCount; ++k)
                    ReleaseNodeTexture(n, k);
            }
        }
    }

    m_activeNodes.RemoveAll();
    m_activeNodes.Reserve(m_terrain.GetChunkCount());
    for (const uint32_t root : m_roots) {
        if (!SelectNode(root, *view))
            AppendActiveNode(root);
    }
    std::sort(m_activeNodes.begin(), m_activeNodes.end(), IsBefore);

    UpdatePendingCacheFile();

    ++m_framesSinceLoad;
    uint32_t waiting = 0;
    for (ActiveNode& entry : m_activeNodes) {
        const uint32_t n = entry.node;
        if (m_nodes[n].flags & kMeshOutOfDate)
            BuildNodeMesh(n);
        if (IsNodeComplete(n))
            continue;
        uint32_t fetched = BorrowAncestorTextures(entry);
        if (fetched == kNone && !NodeTexturesCanBeIgnored(n))
            fetched = n;
        if (fetched == kNone)
            continue;
        if (m_framesSinceLoad < m_loadInterval)
            ++waiting;
        else if (LoadNodeTextures(fetched))
            m_framesSinceLoad = 0;
        else
            ++waiting;
    }
    m_textureProgress = m_activeNodes.IsEmpty() ? 1.0f : 1.0f - float(waiting) / float(m_activeNodes.GetCount());
}

bool TerrainChunkTree::SelectNode(uint32_t node, const ObjectCameraAttributes& view)
{
    if (view.ComputeScreenSize(m_nodes[node].box) < m_lodThreshold)
        return false;
    if (!m_nodes[node].IsInner()) {
        AppendActiveNode(node);
        return true;
    }
    bool refined[4];
    bool any = false;
    for (uint32_t k = 0; k < 4; ++k) {
        refined[k] = SelectNode(m_nodes[node].children[k], view);
        any |= refined[k];
    }
    if (!any) {
        AppendActiveNode(node);
        for (const uint32_t child : m_nodes[node].children)
            ReleaseSubtree(child);
        return true;
    }
    for (uint32_t k = 0; k < 4; ++k) {
        if (!refined[k])
            AppendActiveNode(m_nodes[node].children[k]);
    }
    return true;
}

void TerrainChunkTree::AppendActiveNode(uint32_t node)
{
    const Node& n = m_nodes[node];
    ActiveNode entry;
    entry.node = node;
    entry.distance = n.object ? n.object->SqrDistTo(m_cameraPosition) : 0;
    entry.visible = m_frustum.Classify(n.box) != Frustum::Containment::Outside;
    for (uint32_t k = 0; k < kTextureCount; ++k)
        entry.textures[k] = n.textures[k].Get();
    m_activeNodes.Add(entry);
}

bool TerrainChunkTree::IsNodeComplete(uint32_t node) const
{
    const Node& n = m_nodes[node];
    for (uint32_t k = 0; k < kTextureCount; ++k) {
        if (n.textureNames[k].GetLength() >= 2 && !n.textures[k])
            return false;
    }
    return true;
}

bool TerrainChunkTree::NodeTexturesCanBeIgnored(uint32_t node) const
{
    const Node& n = m_nodes[node];
    if (n.flags & kAnyTextureFailed)
        return true;
    if (m_terrainsQuality == kAllLevelsQuality || !n.IsInner() || n.parent == kNone)
        return false;
    const int divisor = std::abs(5 - int(m_terrainsQuality));
    return divisor != 0 && n.level % divisor != 0;
}

uint32_t TerrainChunkTree::BorrowAncestorTextures(ActiveNode& entry)
{
    uint32_t candidate = kNone;
    const Node& own = m_nodes[entry.node];
    for (uint32_t a = own.parent; a != kNone; a = m_nodes[a].parent) {
        if (NodeTexturesCanBeIgnored(a))
            continue;
        if (!IsNodeComplete(a)) {
            candidate = a;
            continue;
        }
        const Node& ancestor = m_nodes[a];
        const Box& nb = own.box;
        const Box& ab = ancestor.box;
        const float depth = std::abs(ab.max.z - ab.min.z);
        const float width = std::abs(ab.max.x - ab.min.x);
        for (uint32_t k = 0; k < kTextureCount; ++k)
            entry.textures[k] = ancestor.textures[k].Get();
        entry.uvOffset = {Math::DivideOrZero(nb.min.z - ab.min.z, depth),
                          Math::DivideOrZero(nb.min.x - ab.min.x, width)};
        entry.uvScale = {Math::DivideOrZero(std::abs(nb.max.z - nb.min.z), depth),
                         Math::DivideOrZero(std::abs(nb.max.x - nb.min.x), width)};
        break;
    }
    return candidate;
}

} // namespace Corvane::EngineCore
