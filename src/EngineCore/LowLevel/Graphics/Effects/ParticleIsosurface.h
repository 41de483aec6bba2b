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

    struct Vertex {
        Vector3 position;
        Vector3 normal;
    };

    // Reserves what Build needs, so that a step does not allocate.
    bool Create();
    void Destroy();

    // `bounds` holds the particles; the sampled space is a little wider. Up to kMaxSources particles give the exact
    // surface; beyond that, the particles in each cell of a coarse lattice over `bounds` act as one, at their centre of
    // strength, so that a step's work stays bounded whatever the count.
    void Build(std::span<const GFXParticle> particles, const Box& bounds);
    // A triangle list.
    std::span<const Vertex> GetVertices() const { return m_vertices; }
    void CopyTo(GFXVertexBuffer& buffer) const;

private:
    struct GridPoint {
        float value = 0.0f;
        Vector3 position;
        Vector3 normal;
    };

    static constexpr uint32_t kGridSize = 32;
    static constexpr uint32_t kLatticeSize = 5;
    static constexpr uint32_t kMaxSources = 128;
    static_assert(kLatticeSize * kLatticeSize * kLatticeSize <= kMaxSources);

    struct Source {
        Vector3 position;
        float strength = 0.0f;
    };

    GridPoint& At(uint32_t x, uint32_t y, uint32_t z) { return m_grid[(x * kGridSize + y) * kGridSize + z]; }
    void GatherSources(std::span<const GFXParticle> particles, const Box& bounds);
    GridPoint Sample(const Vector3& position) const;
    void PolygonizeCell(uint32_t x, uint32_t y, uint32_t z);

    Array<GridPoint> m_grid;
    Array<Source> m_sources;
    Array<Vertex> m_vertices;
};

} // namespace Corvane::EngineCore
