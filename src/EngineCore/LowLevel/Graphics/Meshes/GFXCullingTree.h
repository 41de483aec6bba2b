// A binary tree of boxes over the triangles of a large subset, so that only those in view are drawn.
// Owned by the subset and built once; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Frustum.h"

namespace Corvane::EngineCore {

class GFXIndexBuffer;
class GFXVertexBuffer;

class GFXCullingTree {
public:
    // Without an index buffer the vertices are taken in order. False, with the tree left empty, when there are no
    // triangles, more vertices than 16 bits can number, or an index beyond them.
    bool Build(const GFXVertexBuffer* vertices, const GFXIndexBuffer* indices, uint8_t maxDepth);
    void Clear();

    // Writes the triangles that may be in view into a 16-bit buffer and sets its draw count. The matrix, if any,
    // takes the frustum into the mesh's space.
    bool Query(GFXIndexBuffer* output, const Frustum& frustum, const Matrix44* toMeshSpace) const;

    // The number of levels that were split, and at least 1 for a tree that was built.
    uint32_t GetDepth() const { return m_depth; }
    uint8_t GetMaxDepth() const { return m_maxDepth; }
    uint32_t GetNodeCount() const { return m_nodes.GetCount(); }

private:
    // Nodes are stored in the order of their visit: a node, its upper subtree, its lower subtree.
    struct Node {
        Box box;
        // In a leaf every triangle that reached it; otherwise those that straddle the plane.
        uint32_t firstIndex = 0;
        uint32_t indexCount = 0;
        uint32_t subtreeEnd = 0; // the first node that is not below this one
    };
    class Builder;

    Array<Node> m_nodes;
    Array<uint16_t> m_indices;
    uint32_t m_depth = 0;
    uint8_t m_maxDepth = 0;
};

} // namespace Corvane::EngineCore
