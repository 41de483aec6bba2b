// A scene's grid of walkable points: evenly spaced in x and z, perhaps on several floors, each linked to up to eight
// neighbours. The scene owns it. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"

#include <array>

namespace Corvane::EngineCore {

class File;

class SceneNavigationManager {
public:
    // No node, no cluster, or, as the group of a query, any cluster.
    static constexpr uint32_t kNone = kNoIndex;

    // The order of a node's links. North is -z and east is +x; the four straight ones come first.
    enum Direction : uint8_t { kNorth, kSouth, kEast, kWest, kNorthEast, kSouthEast, kNorthWest, kSouthWest };
    static constexpr size_t kStraightDirectionCount = 4;
    static constexpr size_t kDirectionCount = 8;

    enum class NodeFlag : uint16_t {
        Border = 0x001,   // a straight neighbour is missing
        InUse = 0x100,    // a walker stands on it, leaves it or heads for it; searches ignore this
        Disabled = 0x200, // no path enters it
    };

    struct Node {
        Vector3 position;
        Flags<NodeFlag> flags = {};
        uint32_t cluster = kNone;
        uint8_t editorMark = 0; // bit 0 is an editor's; nothing in the runtime sets it
        std::array<uint32_t, kDirectionCount> neighbours = {kNone, kNone, kNone, kNone, kNone, kNone, kNone, kNone};

        // What the last search knew of the node.
        uint8_t searchMark = 0;
        float cost = 0.0f;      // from the start
        float estimate = 0.0f;  // to the goal
        float totalCost = 0.0f; // their sum
        uint32_t parent = kNone;

        bool IsOnBorder() const { return flags.Has(NodeFlag::Border); }
        bool IsInUse() const { return flags.Has(NodeFlag::InUse); }
        bool IsDisabled() const { return flags.Has(NodeFlag::Disabled); }
    };

    // The run of nodes that share one x.
    struct NodeLookupInfo {
        float x;
        uint32_t first;
        uint32_t count;
    };

    // The nodes that can reach each other.
    using NodeClusterInfo = Array<uint32_t, MemoryTag::Navigation>;
    // From the goal back to the start.
    using Path = Array<uint32_t>;

    // By x, then by z, then upper floors first.
    std::span<const Node> GetNodes() const { return m_nodes; }
    uint32_t GetNodeCount() const { return m_nodes.GetCount(); }
    // Null beyond the count.
    const Node* GetNodeAt(uint32_t index) const { return index < GetNodeCount() ? &m_nodes[index] : nullptr; }
    std::span<const NodeClusterInfo> GetClusters() const { return m_clusters; }
    float GetSpacing() const { return m_spacing; }

    // The first two ignore an index beyond the count.
    void SetNodeDisabledAt(uint32_t index, bool disabled) { SetNodeFlag(index, NodeFlag::Disabled, disabled); }
    void SetNodeInUseAt(uint32_t index, bool inUse) { SetNodeFlag(index, NodeFlag::InUse, inUse); }
    void EnableNodesInBox(const Box& box, bool enable);

    // Both answer an enabled node, or kNone.
    uint32_t GetNearestNode(const Vector3& point) const;
    uint32_t GetNearestNodeInGroup(const Vector3& point, uint32_t group) const;
    // It may be disabled. The last of several is never drawn.
    uint32_t GetRandomNode(uint32_t group) const;

    // Appends to the path, which need not be the shortest. From a node to itself it appends nothing.
    bool FindPath(uint32_t start, uint32_t goal, Path& path);

    // Derives everything else from the positions. It renumbers the nodes, and drops those without headroom.
    bool Build();
    // Keeps the spacing.
    void Clear();

    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file) const;

private:
    static constexpr uint8_t kFirstOpenMark = 2;

    void SetNodeFlag(uint32_t index, NodeFlag flag, bool on)
    {
        if (index < GetNodeCount())
            m_nodes[index].flags.Set(flag, on);
    }

    const NodeLookupInfo& FindNearestColumn(float x) const;
    uint32_t FindNearestRow(const NodeLookupInfo& column, float z) const;
    uint32_t FindNearestFloor(uint32_t nodeOfStack, float y) const;

    uint8_t GetClosedMark() const { return m_openMark + 1; }
    void BeginSearch(uint32_t start);
    void Expand(uint32_t index, const Vector3& goal);
    float GetTotalCostAt(uint32_t slot) const { return m_nodes[m_openList[slot]].totalCost; }
    uint32_t TakeCheapest();
    void SiftUp(uint32_t slot, bool passEquals);

    // Coordinates that differ by less are the same.
    float GetTolerance() const { return 0.25f * m_spacing; }
    void SortNodes();
    void CleanNodes();
    void ConnectNodes();
    void ConnectTowards(uint32_t index, int step, uint32_t& linkCount);
    void FindBorderNodes();
    void BuildLookupTable();
    void BuildClustersTable();
    void CheckIntegrity();

    void LoadNodes(File& file, uint8_t version);
    void LoadLookupTable(File& file);
    bool AreTablesInRange() const;

    Array<Node, MemoryTag::Navigation> m_nodes;
    Array<NodeLookupInfo, MemoryTag::Navigation> m_lookupTable;
    Array<NodeClusterInfo, MemoryTag::Navigation> m_clusters;
    float m_spacing = 1.0f;

    Array<uint32_t, MemoryTag::Navigation> m_openList; // a heap of nodes; its memory serves the next search too
    uint8_t m_openMark = kFirstOpenMark;               // each search has its own, so that none need clear the nodes
};

} // namespace Corvane::EngineCore
