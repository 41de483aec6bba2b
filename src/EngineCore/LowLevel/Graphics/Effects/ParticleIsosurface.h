// A smooth blob around particles: each raises a field about itself, and the surface lies where the sum has one level.
// It is built inside an emitter's step, on that step's thread.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticle.h"

namespace Corvane::EngineCore {

class GFXVertexBuffer;

class ParticleIsosurface {
public:
    // The most that reach a vertex buffer.
    static constexpr uint32_t kMaxVertexCount = 32768;
    // Sample points along each axis.
    static constexpr uint32_t kGridSize = 32;

    struct Vertex {
        Vector3 position;
        Vector3 normal;
    };

    // Reserves what Build needs, so that a step does not allocate.
    bool Create();
    void Destroy();

    // `bounds` holds the particles; the sampled space is a little wider. Up to kMaxExactSources particles are summed
    // one by one at every grid point. A larger cloud is sorted into a tree of boxes, and a box that is small as seen
    // from a grid point acts as one source with its spread, so that a step's work grows with the logarithm of the
    // count and not with the count. That changes a grid value by a small fraction of it, far less than the grid's
    // spacing can show.
    void Build(std::span<const GFXParticle> particles, const Box& bounds);
    // A triangle list.
    std::span<const Vertex> GetVertices() const { return m_vertices; }
    // Of the last Build, at the grid point of these indices, each below kGridSize.
    float GetFieldValue(uint32_t x, uint32_t y, uint32_t z) const
    {
        return m_grid[(x * kGridSize + y) * kGridSize + z].value;
    }
    void CopyTo(GFXVertexBuffer& buffer) const;

private:
    struct GridPoint {
        float value = 0.0f;
        Vector3 position;
        Vector3 normal;
    };

    static constexpr uint32_t kMaxExactSources = 128;

    struct Source {
        Vector3 position;
        float strength = 0.0f;
    };

    // The sources [first, first + count) of m_sources, all of one sign. `spread` is Σ strength × δδᵀ / radius² about
    // the centre, δ being a source's offset from it: xx, yy, zz, xy, xz, yz. A leaf has no children.
    struct Node {
        Vector3 centre;
        float strength = 0.0f;
        float radius = 0.0f; // from the centre to the farthest source
        std::array<float, 6> spread{};
        uint32_t first = 0;
        uint32_t count = 0;
        uint32_t firstChild = 0;
        uint32_t childCount = 0;
    };

    GridPoint& At(uint32_t x, uint32_t y, uint32_t z) { return m_grid[(x * kGridSize + y) * kGridSize + z]; }
    void GatherSources(std::span<const GFXParticle> particles);
    void BuildTree();
    uint32_t AddNode(uint32_t first, uint32_t count);
    void Split(uint32_t node, uint32_t depth);
    GridPoint Sample(const Vector3& position) const;
    void AddSources(GridPoint& point, uint32_t first, uint32_t count) const;
    void PolygonizeCell(uint32_t x, uint32_t y, uint32_t z);

    Array<GridPoint> m_grid;
    Array<Source> m_sources;
    Array<Node> m_nodes; // empty when the sources are summed one by one; else the roots of each sign come first
    uint32_t m_rootCount = 0;
    Array<Vertex> m_vertices;
};

} // namespace Corvane::EngineCore
