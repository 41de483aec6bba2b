// Finding nodes, and the grid's section of the scene file.
#include "EngineCore/HighLevel/Scene/SceneNavigationManager.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"

#include <ranges>

namespace Corvane::EngineCore {

namespace {

using Node = SceneNavigationManager::Node;

constexpr uint8_t kVersionLookupTable = 2;
constexpr uint8_t kVersionSpacing = 3;
constexpr uint8_t kVersionDiagonals = 4;
constexpr uint8_t kVersionClusters = 6;
constexpr uint8_t kVersion = 6;

constexpr uint32_t kSmallestStoredNode = 30;
constexpr uint32_t kStoredLookupSize = 12;

template <class Indices>
uint32_t FindNearestEnabled(std::span<const Node> nodes, const Indices& indices, const Vector3& point)
{
    uint32_t nearest = SceneNavigationManager::kNone;
    float nearestSqrDistance = std::numeric_limits<float>::max();
    for (const uint32_t index : indices) {
        const float sqrDistance = nodes[index].position.SqrDistTo(point);
        if (sqrDistance < nearestSqrDistance && !nodes[index].IsDisabled()) {
            nearest = index;
            nearestSqrDistance = sqrDistance;
        }
    }
    return nearest;
}

uint32_t DrawIndex(uint32_t count)
{
    return std::min(Saturate<uint32_t>(Math::Rand01() * float(count - 1)), count - 1);
}

} // namespace

void SceneNavigationManager::Clear()
{
    m_nodes.RemoveAll(true);
    m_lookupTable.RemoveAll(true);
    m_clusters.RemoveAll(true);
    m_openList.RemoveAll(true);
    m_openMark = kFirstOpenMark;
}

void SceneNavigationManager::EnableNodesInBox(const Box& box, bool enable)
{
    for (Node& node : m_nodes) {
        if (box.IsInside(node.position))
            node.flags.Set(NodeFlag::Disabled, !enable);
    }
}

uint32_t SceneNavigationManager::GetNearestNode(const Vector3& point) const
{
    if (m_lookupTable.IsEmpty())
        return kNone;
    const uint32_t node = FindNearestFloor(FindNearestRow(FindNearestColumn(point.x), point.z), point.y);
    if (!m_nodes[node].IsDisabled())
        return node;
    return FindNearestEnabled(m_nodes, std::views::iota(0u, GetNodeCount()), point);
}

const SceneNavigationManager::NodeLookupInfo& SceneNavigationManager::FindNearestColumn(float x) const
{
    const NodeLookupInfo* column = std::ranges::lower_bound(m_lookupTable, x, {}, &NodeLookupInfo::x);
    if (column == m_lookupTable.begin())
        return *column;
    const NodeLookupInfo& before = column[-1];
    return column == m_lookupTable.end() || x - before.x < column->x - x ? before : *column;
}

uint32_t SceneNavigationManager::FindNearestRow(const NodeLookupInfo& column, float z) const
{
    const auto zOf = [this](uint32_t node) { return m_nodes[node].position.z; };
    uint32_t low = column.first;
    uint32_t high = column.first + column.count - 1;
    if (z <= zOf(low))
        return low;
    if (z >= zOf(high))
        return high;
    while (high > low + 1) {
        const uint32_t middle = low + (high - low) / 2;
        (z > zOf(middle) ? low : high) = middle;
    }
    return std::fabs(zOf(low) - z) > std::fabs(zOf(high) - z) ? high : low;
}

uint32_t SceneNavigationManager::FindNearestFloor(uint32_t nodeOfStack, float y) const
{
    const auto isInStack = [&](uint32_t node) {
        const Vector3 offset = m_nodes[node].position - m_nodes[nodeOfStack].position;
        return Math::IsNearZero(offset.x) && Math::IsNearZero(offset.z);
    };
    const auto distanceOf = [&](uint32_t node) { return std::fabs(m_nodes[node].position.y - y); };

    uint32_t top = nodeOfStack;
    while (top > 0 && isInStack(top - 1))
        --top;
    uint32_t nearest = top;
    for (uint32_t node = top + 1; node < GetNodeCount() && isInStack(node); ++node) {
        if (distanceOf(node) < distanceOf(nearest))
            nearest = node;
    }
    return nearest;
}

uint32_t SceneNavigationManager::GetNearestNodeInGroup(const Vector3& point, uint32_t group) const
{
    if (group == kNone)
        return GetNearestNode(point);
    return group < m_clusters.GetCount() ? FindNearestEnabled(m_nodes, m_clusters[group], point) : kNone;
}

uint32_t SceneNavigationManager::GetRandomNode(uint32_t group) const
{
    if (m_nodes.IsEmpty())
        return kNone;
    if (group == kNone)
        return DrawIndex(GetNodeCount());
    if (group >= m_clusters.GetCount() || m_clusters[group].IsEmpty())
        return kNone;
    return m_clusters[group][DrawIndex(m_clusters[group].GetCount())];
}

bool SceneNavigationManager::Load(File& file)
{
    Clear();
    const auto version = file.Read<uint8_t>();
    if (version >= kVersionSpacing)
        file >> m_spacing;
    LoadNodes(file, version);
    if (version >= kVersionLookupTable)
        LoadLookupTable(file);
    if (version >= kVersionClusters)
        file >> m_clusters;
    if (file.HasOverrun()) {
        Clear();
        return false;
    }
    if (version < kVersionClusters)
        return Build();

    // From here on, stored indices are used unchecked.
    CheckIntegrity();
    if (!AreTablesInRange()) {
        BuildLookupTable();
        BuildClustersTable();
    }
    return true;
}

void SceneNavigationManager::LoadNodes(File& file, uint8_t version)
{
    if (!m_nodes.Resize(file.ReadCount(kSmallestStoredNode)))
        file.SetOverrun();
    const size_t linkCount = version >= kVersionDiagonals ? kDirectionCount : kStraightDirectionCount;
    for (Node& node : m_nodes) {
        file >> node.flags >> node.position;
        node.flags.Clear({NodeFlag::InUse, NodeFlag::Disabled});
        node.editorMark = 0;
        for (uint32_t& neighbour : std::span(node.neighbours).first(linkCount))
            file >> neighbour;
        if (version >= kVersionClusters)
            file >> node.cluster;
    }
}

void SceneNavigationManager::LoadLookupTable(File& file)
{
    if (!m_lookupTable.Resize(file.ReadCount(kStoredLookupSize)))
        file.SetOverrun();
    for (NodeLookupInfo& column : m_lookupTable)
        file >> column.x >> column.first >> column.count;
}

bool SceneNavigationManager::AreTablesInRange() const
{
    const auto isColumnInRange = [this](const NodeLookupInfo& column) {
        return column.count != 0 && uint64_t{column.first} + column.count <= GetNodeCount();
    };
    const auto isNodeInRange = [this](uint32_t node) { return node < GetNodeCount(); };
    return std::ranges::all_of(m_lookupTable, isColumnInRange) &&
           std::ranges::all_of(m_clusters | std::views::join, isNodeInRange);
}

bool SceneNavigationManager::Save(File& file) const
{
    file << kVersion << m_spacing << GetNodeCount();
    for (const Node& node : m_nodes)
        file << node.flags << node.position << node.neighbours << node.cluster;
    file << m_lookupTable.GetCount();
    for (const NodeLookupInfo& column : m_lookupTable)
        file << column.x << column.first << column.count;
    file << m_clusters;
    return true;
}

} // namespace Corvane::EngineCore
