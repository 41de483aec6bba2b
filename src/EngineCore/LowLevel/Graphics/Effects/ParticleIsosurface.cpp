#include "EngineCore/LowLevel/Graphics/Effects/ParticleIsosurface.h"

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
    return m_vertices.Reserve(kMaxVertexCount) && m_grid.Resize(kGridSize * kGridSize * kGridSize);
}

void ParticleIsosurface::Destroy()
{
    m_vertices.RemoveAll(true);
    m_grid.RemoveAll(true);
}

void ParticleIsosurface::Build(std::span<const GFXParticle> particles, const Box& bounds)
{
    if (!Create())
        return;
    const Vector3 margin = Vector3::One() * kMargin;
    const Vector3 origin = bounds.min - margin;
    const Vector3 step = (bounds.max + margin - origin).Abs() / float(kGridSize);

    ForEachIndex(kGridSize, [&](uint32_t x, uint32_t y, uint32_t z) {
        At(x, y, z) = Sample(origin + step * Vector3(float(x), float(y), float(z)), particles);
    });
    ForEachIndex(kGridSize - 1, [&](uint32_t x, uint32_t y, uint32_t z) { PolygonizeCell(x, y, z); });
}

ParticleIsosurface::GridPoint ParticleIsosurface::Sample(const Vector3& position,
                                                         std::span<const GFXParticle> particles)
{
    GridPoint point{0.0f, position, {}};
    for (const GFXParticle& particle : particles) {
        const Vector3 away = position - particle.position;
        const float strength = particle.size * particle.color.GetAF() * Math::InvIfNotNull(away.SqrLength());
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
