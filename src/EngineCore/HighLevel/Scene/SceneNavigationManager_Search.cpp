// The path search. It is an A* that stops as soon as it sights the goal, and whose estimate may be too high, so it
// gives quick paths rather than shortest ones. Games are tuned to the paths that its rules for ties produce.
#include "EngineCore/HighLevel/Scene/SceneNavigationManager.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kStraightCost = 10.0f;
constexpr float kDiagonalCost = 14.0f;
constexpr float kEstimatePerUnit = 10.0f;
constexpr uint8_t kLastMark = 255;

} // namespace

bool SceneNavigationManager::FindPath(uint32_t start, uint32_t goal, Path& path)
{
    if (start == goal)
        return true;
    if (start >= GetNodeCount() || goal >= GetNodeCount())
        return false;

    BeginSearch(start);
    while (m_nodes[goal].searchMark != m_openMark) {
        if (m_openList.IsEmpty())
            return false;
        Expand(TakeCheapest(), m_nodes[goal].position);
    }
    for (uint32_t node = goal; node != kNone; node = m_nodes[node].parent)
        path.Add(node);
    return true;
}

void SceneNavigationManager::BeginSearch(uint32_t start)
{
    m_openMark += 2;
    if (GetClosedMark() == kLastMark) {
        for (Node& node : m_nodes)
            node.searchMark = 0;
        m_openMark = kFirstOpenMark;
    }
    Node& node = m_nodes[start];
    node.cost = node.estimate = node.totalCost = 0.0f;
    node.parent = kNone;
    m_openList.RemoveAll();
    m_openList.Add(start);
}

void SceneNavigationManager::Expand(uint32_t index, const Vector3& goal)
{
    Node& node = m_nodes[index];
    node.searchMark = GetClosedMark();
    for (size_t direction = 0; direction < kDirectionCount; ++direction) {
        const uint32_t next = node.neighbours[direction];
        if (next == kNone)
            continue;
        Node& neighbour = m_nodes[next];
        const float cost = node.cost + (direction < kStraightDirectionCount ? kStraightCost : kDiagonalCost);
        const bool isOpen = neighbour.searchMark == m_openMark;
        if (neighbour.searchMark == GetClosedMark() || neighbour.IsDisabled() || (isOpen && cost >= neighbour.cost))
            continue;

        const Vector3 toGoal = (goal - neighbour.position).Abs();
        neighbour.parent = index;
        neighbour.cost = cost;
        neighbour.estimate = kEstimatePerUnit * (toGoal.z + toGoal.x);
        neighbour.totalCost = cost + neighbour.estimate;
        if (const uint32_t slot = isOpen ? m_openList.Search(next) : m_openList.Add(next); slot != kNoIndex) {
            neighbour.searchMark = m_openMark;
            SiftUp(slot, !isOpen);
        }
    }
}

// The children of slot i are 2i and 2i + 1, which makes the root its own first child.
uint32_t SceneNavigationManager::TakeCheapest()
{
    const uint32_t cheapest = std::exchange(m_openList[0], m_openList.GetLast());
    m_openList.RemoveLast();
    for (uint32_t slot = 0;;) {
        uint32_t winner = slot;
        for (const uint32_t child : {2 * slot, 2 * slot + 1}) {
            if (child < m_openList.GetCount() && GetTotalCostAt(child) <= GetTotalCostAt(winner))
                winner = child;
        }
        if (winner == slot)
            return cheapest;
        m_openList.Swap(slot, winner);
        slot = winner;
    }
}

void SceneNavigationManager::SiftUp(uint32_t slot, bool passEquals)
{
    for (; slot != 0; slot /= 2) {
        const float own = GetTotalCostAt(slot);
        const float above = GetTotalCostAt(slot / 2);
        if (passEquals ? own > above : own >= above)
            return;
        m_openList.Swap(slot, slot / 2);
    }
}

} // namespace Corvane::EngineCore
