#include "EngineCore/LowLevel/Graphics/Effects/ParticleIsosurface.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/Effects/MarchingCubes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kSurfaceLevel = 0.9f;
constexpr float kMargin = 10.0f / 9.0f;

template <class Visitor>
void ForEachIndex(uint32_t size, Visitor visit)
{
    for (uint32_t x = 0; x < size; ++x) {
        for (uint32_t y = 0; y < size; ++y) {
            for (uint32_t z = 0; z < size; ++z)
                visit(x, y, z);
        }
    }
}

} // namespace

bool ParticleIsosurface::Create()
{
    m_vertices.RemoveAll();
    m_sources.RemoveAll();
    return m_vertices.Reserve(kMaxVertexCount) && m_sources.Reserve(kMaxSources) &&
           m_grid.Resize(kGridSize * kGridSize * kGridSize);
}

void ParticleIsosurface::Destroy()
{
    m_vertices.RemoveAll(true);
    m_grid.RemoveAll(true);
    m_sources.RemoveAll(true);
}

void ParticleIsosurface::Build(std::span<const GFXParticle> particles, const Box& bounds)
{
    if (!Create())
        return;
    const Vector3 margin = Vector3::One() * kMargin;
    const Vector3 origin = bounds.min - margin;
    const Vector3 step = (bounds.max + margin - origin).Abs() / float(kGridSize);

    GatherSources(particles, bounds);
    ForEachIndex(kGridSize, [&](uint32_t x, uint32_t y, uint32_t z) {
        At(x, y, z) = Sample(origin + step * Vector3(float(x), float(y), float(z)));
    });
    ForEachIndex(kGridSize - 1, [&](uint32_t x, uint32_t y, uint32_t z) { PolygonizeCell(x, y, z); });
}

void ParticleIsosurface::GatherSources(std::span<const GFXParticle> particles, const Box& bounds)
{
    const auto strengthOf = [](const GFXParticle& particle) { return particle.size * particle.color.GetAF(); };
    if (particles.size() <= kMaxSources) {
        for (const GFXParticle& particle : particles)
            m_sources.Add({particle.position, strengthOf(particle)});
        return;
    }

    // Each source first sums its particles' positions weighted by strength.
    m_sources.Resize(kLatticeSize * kLatticeSize * kLatticeSize);
    const Vector3 extent = bounds.max - bounds.min;
    const auto cellOf = [&](float position, float from, float size) {
        const float share = size > 0.0f ? (position - from) / size : 0.0f;
        return std::min(Saturate<uint32_t>(share * float(kLatticeSize)), kLatticeSize - 1);
    };
    for (const GFXParticle& particle : particles) {
        const uint32_t x = cellOf(particle.position.x, bounds.min.x, extent.x);
        const uint32_t y = cellOf(particle.position.y, bounds.min.y, extent.y);
        const uint32_t z = cellOf(particle.position.z, bounds.min.z, extent.z);
        Source& source = m_sources[(x * kLatticeSize + y) * kLatticeSize + z];
        const float strength = strengthOf(particle);
        source.position += particle.position * strength;
        source.strength += strength;
    }
    m_sources.RemoveIf([](const Source& source) { return source.strength == 0.0f; });
    for (Source& source : m_sources)
        source.position = source.position / source.strength;
}

ParticleIsosurface::GridPoint ParticleIsosurface::Sample(const Vector3& position) const
{
    GridPoint point{0.0f, position, {}};
    for (const Source& source : m_sources) {
        const Vector3 away = position - source.position;
        const float strength = source.strength * Math::InvIfNotNull(away.SqrLength());
        point.value += strength;
        point.normal += away.Normalized() * strength;
    }
    return point;
}

void ParticleIsosurface::PolygonizeCell(uint32_t x, uint32_t y, uint32_t z)
{
    using namespace MarchingCubes;
    const auto corner = [&](unsigned i) -> const GridPoint& {
        return At(x + kCorners[i].x, y + kCorners[i].y, z + kCorners[i].z);
    };

    uint8_t cubeIndex = 0;
    for (unsigned i = 0; i < std::size(kCorners); ++i)
        cubeIndex |= (corner(i).value >= kSurfaceLevel) << i;

    const Triangles& triangles = GetTriangles(cubeIndex);
    for (const uint8_t edge : std::span(triangles.edges).first(triangles.edgeCount)) {
        const GridPoint& from = corner(kEdges[edge].from);
        const GridPoint& to = corner(kEdges[edge].to);
        const float t = (kSurfaceLevel - from.value) / (to.value - from.value);
        m_vertices.Add({Math::Lerp(from.position, to.position, t), Math::Lerp(from.normal, to.normal, t).Normalized()});
    }
}

void ParticleIsosurface::CopyTo(GFXVertexBuffer& buffer) const
{
    const uint32_t count = std::min(m_vertices.GetCount(), buffer.GetVertexCount());
    buffer.SetDrawCount(0);
    if (count == 0)
        return;
    if (const BufferLock lock{buffer, LockMode::Write}) {
        for (uint32_t i = 0; i < count; ++i) {
            buffer.SetPosition(i, m_vertices[i].position);
            buffer.SetNormal(i, m_vertices[i].normal);
        }
        buffer.SetDrawCount(count);
    }
}

} // namespace Corvane::EngineCore
