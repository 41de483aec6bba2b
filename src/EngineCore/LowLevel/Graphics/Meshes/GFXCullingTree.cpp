#include "EngineCore/LowLevel/Graphics/Meshes/GFXCullingTree.h"

#include "EngineCore/LowLevel/Graphics/Meshes/GFXIndexBuffer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint32_t kMaxVertexCount = UINT16_MAX;
constexpr size_t kMaxLeafTriangleCount = 16;

using Triangle = std::array<uint16_t, 3>;

// The later axis wins a tie.
size_t GetLargestAxis(const Box& box)
{
    const Vector3 size = box.GetSize();
    const size_t axis = size.y >= size.x ? 1 : 0;
    return size.z >= size[axis] ? 2 : axis;
}

} // namespace

class GFXCullingTree::Builder {
public:
    Builder(GFXCullingTree& tree, const GFXVertexBuffer& vertices) : m_tree(tree), m_vertices(vertices) {}

    bool Build(const GFXIndexBuffer* indices)
    {
        const uint32_t count = (indices ? indices->GetIndexCount() : m_vertices.GetVertexCount()) / 3;
        Array<Triangle> triangles;
        if (count == 0 || !triangles.Resize(count) || !m_lower.Reserve(count) ||
            !m_tree.m_indices.Reserve(3 * size_t(count)))
            return false;
        for (uint32_t corner = 0; corner < 3 * count; ++corner)
            triangles[corner / 3][corner % 3] = uint16_t(indices ? indices->GetIndex(corner) : corner);

        const Box box = ComputeBox(triangles);
        m_tree.m_depth = 1;
        return !box.IsNull() && BuildNode(box, triangles, 0);
    }

private:
    Box ComputeBox(std::span<const Triangle> triangles) const
    {
        const Vector3 first = m_vertices.GetPosition(triangles[0][0]);
        Box box{first, first};
        ForEachCorner(triangles, [&](const Vector3& position) { box.Extend(position); });
        return box;
    }

    // The coordinate of a vertex, so that as few triangles as possible straddle the plane: the one nearest the mean.
    float ChooseSplit(std::span<const Triangle> triangles, size_t axis) const
    {
        float sum = 0.0f;
        ForEachCorner(triangles, [&](const Vector3& position) { sum += position[axis]; });
        const float mean = sum / float(3 * triangles.size());

        float split = m_vertices.GetPosition(triangles[0][0])[axis];
        ForEachCorner(triangles, [&](const Vector3& position) {
            if (std::fabs(position[axis] - mean) < std::fabs(split - mean))
                split = position[axis];
        });
        return split;
    }

    // A child may get all of its parent's triangles; the depth limit ends such a chain.
    bool BuildNode(const Box& box, std::span<Triangle> triangles, uint32_t level)
    {
        if (triangles.empty())
            return true;
        const uint32_t node = m_tree.m_nodes.Add({.box = box, .firstIndex = m_tree.m_indices.GetCount()});
        if (node == kNoIndex)
            return false;

        if (level == m_tree.m_maxDepth || triangles.size() <= kMaxLeafTriangleCount) {
            for (const Triangle& triangle : triangles)
                Keep(node, triangle);
        } else if (!Split(node, box, triangles, level)) {
            return false;
        }
        m_tree.m_nodes[node].subtreeEnd = m_tree.m_nodes.GetCount();
        return true;
    }

    bool Split(uint32_t node, const Box& box, std::span<Triangle> triangles, uint32_t level)
    {
        m_tree.m_depth = std::max(m_tree.m_depth, level + 1);
        const size_t axis = GetLargestAxis(box);
        Box upperBox = box;
        Box lowerBox = box;
        upperBox.min[axis] = lowerBox.max[axis] = ChooseSplit(triangles, axis);

        size_t upperCount = 0;
        m_lower.RemoveAll();
        for (const Triangle triangle : triangles) {
            if (Holds(upperBox, triangle))
                triangles[upperCount++] = triangle;
            else if (Holds(lowerBox, triangle))
                m_lower.Add(triangle);
            else
                Keep(node, triangle);
        }
        const std::span<Triangle> lower = triangles.subspan(upperCount, m_lower.GetCount());
        std::ranges::copy(m_lower, lower.begin());
        return BuildNode(upperBox, triangles.first(upperCount), level + 1) && BuildNode(lowerBox, lower, level + 1);
    }

    bool Holds(const Box& box, const Triangle& triangle) const
    {
        return std::ranges::all_of(triangle,
                                   [&](uint16_t index) { return box.IsInside(m_vertices.GetPosition(index)); });
    }

    void Keep(uint32_t node, const Triangle& triangle)
    {
        m_tree.m_indices.Append(triangle);
        m_tree.m_nodes[node].indexCount += 3;
    }

    template <class Visitor>
    void ForEachCorner(std::span<const Triangle> triangles, Visitor visit) const
    {
        for (const Triangle& triangle : triangles) {
            for (const uint16_t index : triangle)
                visit(m_vertices.GetPosition(index));
        }
    }

    GFXCullingTree& m_tree;
    const GFXVertexBuffer& m_vertices;
    Array<Triangle> m_lower; // scratch, shared by the whole recursion
};

bool GFXCullingTree::Build(const GFXVertexBuffer* vertices, const GFXIndexBuffer* indices, uint8_t maxDepth)
{
    Clear();
    m_maxDepth = maxDepth;
    if (!vertices || !vertices->Has(VertexComponent::Position) || vertices->GetVertexCount() > kMaxVertexCount ||
        (indices && !indices->FitsVertexCount(vertices->GetVertexCount())))
        return false;

    if (!Builder(*this, *vertices).Build(indices)) {
        Clear();
        return false;
    }
    m_nodes.FreeExtra();
    return true;
}

void GFXCullingTree::Clear()
{
    m_nodes.RemoveAll(true);
    m_indices.RemoveAll(true);
    m_depth = 0;
}

bool GFXCullingTree::Query(GFXIndexBuffer* output, const Frustum& frustum, const Matrix44* toMeshSpace) const
{
    if (!output || output->GetIndexSize() != GFXIndexBuffer::k16Bit)
        return false;
    const BufferLock lock(*output, LockMode::Write);
    if (!lock)
        return false;

    Frustum view = frustum;
    if (toMeshSpace)
        view.Transform(*toMeshSpace);

    uint32_t written = 0;
    for (uint32_t index = 0; index < m_nodes.GetCount();) {
        const Node& node = m_nodes[index];
        if (!view.IsInside(node.box)) {
            index = node.subtreeEnd;
            continue;
        }
        const uint32_t count = std::min(node.indexCount, output->GetIndexCount() - written);
        std::memcpy(output->GetLockedData() + written * sizeof(uint16_t), m_indices.GetData() + node.firstIndex,
                    count * sizeof(uint16_t));
        written += count;
        ++index;
    }
    output->SetDrawCount(written);
    return true;
}

} // namespace Corvane::EngineCore
