// Deriving the grid's order, links, columns and clusters from the positions of its nodes.
#include "EngineCore/HighLevel/Scene/SceneNavigationManager.h"

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Timer.h"

#include <optional>

namespace Corvane::EngineCore {

namespace {

using Grid = SceneNavigationManager;

// In spacings. A node with another above it at less than this cannot be stood on.
constexpr float kHeadroom = 1.6f;

// What the log counts for a node and for a column, in bytes.
constexpr uint64_t kReportedNodeSize = 72;
constexpr uint64_t kReportedColumnSize = 12;

// How many spacings, -1, 0 or 1, lead from one coordinate to the other; nothing for any other distance.
std::optional<int> CountSteps(float from, float to, float spacing, float tolerance)
{
    for (const int steps : {0, 1, -1}) {
        if (std::fabs(from + float(steps) * spacing - to) < tolerance)
            return steps;
    }
    return std::nullopt;
}

Grid::Direction GetDirection(int xSteps, int zSteps)
{
    if (xSteps == 0)
        return zSteps < 0 ? Grid::kNorth : Grid::kSouth;
    if (xSteps > 0)
        return zSteps == 0 ? Grid::kEast : zSteps < 0 ? Grid::kNorthEast : Grid::kSouthEast;
    return zSteps == 0 ? Grid::kWest : zSteps < 0 ? Grid::kNorthWest : Grid::kSouthWest;
}

void UpdateBorderFlag(Grid::Node& node)
{
    const auto straight = std::span(node.neighbours).first<Grid::kStraightDirectionCount>();
    node.flags.Set(Grid::NodeFlag::Border, std::ranges::count(straight, Grid::kNone) != 0);
}

} // namespace

bool SceneNavigationManager::Build()
{
    static constexpr struct {
        void (Grid::*run)();
        const char* doing;
        const char* done;
    } kSteps[] = {
        {&Grid::SortNodes, "sorting nodes", "sorted nodes"},
        {&Grid::CleanNodes, "cleaning nodes", "cleaned nodes"},
        {&Grid::ConnectNodes, "connecting nodes", "connected nodes"},
        {&Grid::FindBorderNodes, "finding border nodes", "found border nodes"},
        {&Grid::BuildLookupTable, "building lookup table", "built lookup table"},
        {&Grid::BuildClustersTable, "building clusters table", "built clusters table"},
        {&Grid::CheckIntegrity, "checking integrity", "checked integrity"},
    };

    Kernel& kernel = Kernel::GetInstance();
    for (const auto& step : kSteps) {
        Timer timer;
        Log::MessageF(LogCategory::Debug, "Navigation mesh : %s...", step.doing);
        kernel.CallProgressCallback();
        (this->*step.run)();
        Log::MessageF(LogCategory::Debug, "Navigation mesh : %s in %ds", step.done, Saturate<int>(timer.Update()));
        kernel.CallProgressCallback();
    }
    Log::MessageF(LogCategory::Debug, "Navigation mesh updated : %d nodes (%dKo+%dKo)", int(GetNodeCount()),
                  int(GetNodeCount() * kReportedNodeSize / 1024),
                  int(m_lookupTable.GetCount() * kReportedColumnSize / 1024));
    kernel.CallProgressCallback();
    return true;
}

void SceneNavigationManager::SortNodes()
{
    // With a tolerance this is no strict weak order, on which std::sort may run off the array.
    std::ranges::stable_sort(
        m_nodes,
        [tolerance = std::fabs(GetTolerance())](const Vector3& a, const Vector3& b) {
            if (std::fabs(a.x - b.x) > tolerance)
                return a.x < b.x;
            if (std::fabs(a.z - b.z) > tolerance)
                return a.z < b.z;
            return a.y > b.y + tolerance;
        },
        &Node::position);
}

void SceneNavigationManager::CleanNodes()
{
    for (Node& node : m_nodes)
        node = {.position = node.position};

    // Nodes are only disabled at first, so that the array is compacted once.
    for (Node* upper = m_nodes.begin(); upper != m_nodes.end(); ++upper) {
        if (upper->IsDisabled())
            continue;
        for (Node* lower = upper + 1; lower != m_nodes.end(); ++lower) {
            if (lower->IsDisabled())
                continue;
            const Vector3 offset = upper->position - lower->position;
            if (!Math::IsNearZero(offset.x, GetTolerance()) || !Math::IsNearZero(offset.z, GetTolerance()))
                break;
            lower->flags.Set(NodeFlag::Disabled, upper->position.y < lower->position.y + kHeadroom * m_spacing);
        }
    }
    m_nodes.RemoveIf([](const Node& node) { return node.IsDisabled(); });
}

void SceneNavigationManager::ConnectNodes()
{
    for (uint32_t index = 0; index < GetNodeCount(); ++index) {
        uint32_t linkCount = 0;
        ConnectTowards(index, 1, linkCount);
        ConnectTowards(index, -1, linkCount);
    }
}

void SceneNavigationManager::ConnectTowards(uint32_t index, int step, uint32_t& linkCount)
{
    const Vector3 from = m_nodes[index].position;
    for (uint32_t other = index + step; other < GetNodeCount() && linkCount < kDirectionCount; other += step) {
        const Vector3& to = m_nodes[other].position;
        if (!(std::fabs(from.x - to.x) < 2.0f * m_spacing))
            return;
        if (std::fabs(from.y - to.y) >= m_spacing)
            continue;
        const std::optional<int> xSteps = CountSteps(from.x, to.x, m_spacing, GetTolerance());
        const std::optional<int> zSteps = CountSteps(from.z, to.z, m_spacing, GetTolerance());
        if (!xSteps && zSteps != 0)
            return;
        if (xSteps && zSteps && (*xSteps != 0 || *zSteps != 0)) {
            m_nodes[index].neighbours[GetDirection(*xSteps, *zSteps)] = other;
            ++linkCount;
        }
    }
}

void SceneNavigationManager::FindBorderNodes()
{
    std::ranges::for_each(m_nodes, UpdateBorderFlag);
}

void SceneNavigationManager::BuildLookupTable()
{
    m_lookupTable.RemoveAll();
    for (uint32_t index = 0; index < GetNodeCount(); ++index) {
        const float x = m_nodes[index].position.x;
        if (m_lookupTable.IsEmpty() || x - m_lookupTable.GetLast().x > GetTolerance())
            m_lookupTable.Add({x, index, 1});
        else
            ++m_lookupTable.GetLast().count;
    }
}

// Depth first, with a stack of its own: a large grid is too deep for recursion.
void SceneNavigationManager::BuildClustersTable()
{
    m_clusters.RemoveAll();
    for (Node& node : m_nodes)
        node.cluster = kNone;

    NodeClusterInfo members;
    NodeClusterInfo trail;
    members.Reserve(GetNodeCount());
    trail.Reserve(GetNodeCount());
    const auto isUnvisited = [this](uint32_t node) { return node != kNone && m_nodes[node].cluster == kNone; };
    const auto visit = [&](uint32_t node) {
        m_nodes[node].cluster = m_clusters.GetCount();
        members.Add(node);
        trail.Add(node);
    };

    for (uint32_t seed = 0; seed < GetNodeCount(); ++seed) {
        if (!isUnvisited(seed))
            continue;
        for (visit(seed); !trail.IsEmpty();) {
            const auto& neighbours = m_nodes[trail.GetLast()].neighbours;
            if (const auto next = std::ranges::find_if(neighbours, isUnvisited); next != neighbours.end())
                visit(*next);
            else
                trail.RemoveLast();
        }
        m_clusters.Add(members);
        members.RemoveAll();
    }
}

void SceneNavigationManager::CheckIntegrity()
{
    for (Node& node : m_nodes) {
        for (uint32_t& neighbour : node.neighbours) {
            if (neighbour != kNone && neighbour >= GetNodeCount()) {
                neighbour = kNone;
                UpdateBorderFlag(node);
            }
        }
    }
}

} // namespace Corvane::EngineCore
