#include "EngineCore/LowLevel/Graphics/Effects/ParticleIsosurface.h"

#include "EngineCore/LowLevel/Graphics/Effects/MarchingCubes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"

#include <algorithm>
#include <array>
#include <cmath>
#if defined(__SSE__)
#include <xmmintrin.h>
#endif

namespace Corvane::EngineCore {

namespace {

constexpr float kSurfaceLevel = 0.9f;
constexpr float kMargin = 10.0f / 9.0f;

// A box acts as one source when its radius is below this share of its distance. What that leaves out of a grid value
// falls with the cube of the share.
constexpr float kOpening = 0.15f;
constexpr uint32_t kLeafSize = 8;
constexpr uint32_t kMaxDepth = 20; // below that, the sources of a box lie within a millionth of the cloud's size

// For as long as it lives, the thread's arithmetic takes values below the smallest normal float as 0, and gives 0 where
// a result would be one. Such values lie far below the surface level, but on most processors each operation on them
// costs tens or hundreds of ordinary ones, and particles far apart give nothing else: a disc 1e18 wide took four times
// as long as one 20 wide. The field of a sound system never comes near them, so its values stay as they are.
class FlushSubnormals {
public:
    FlushSubnormals()
    {
#if defined(__SSE__)
        constexpr unsigned kFlushToZero = 0x8000, kSubnormalsAreZero = 0x0040;
        m_saved = _mm_getcsr();
        _mm_setcsr(m_saved | kFlushToZero | kSubnormalsAreZero);
#elif defined(__aarch64__)
        constexpr uint64_t kFlushToZero = uint64_t(1) << 24;
        asm volatile("mrs %0, fpcr" : "=r"(m_saved));
        asm volatile("msr fpcr, %0" : : "r"(m_saved | kFlushToZero) : "memory");
#endif
    }
    ~FlushSubnormals()
    {
#if defined(__SSE__)
        _mm_setcsr(m_saved);
#elif defined(__aarch64__)
        asm volatile("msr fpcr, %0" : : "r"(m_saved) : "memory");
#endif
    }
    FlushSubnormals(const FlushSubnormals&) = delete;
    FlushSubnormals& operator=(const FlushSubnormals&) = delete;

private:
#if defined(__SSE__)
    unsigned m_saved = 0;
#elif defined(__aarch64__)
    uint64_t m_saved = 0;
#endif
};

// Divides by, or multiplies by, the power of two just above a value's magnitude: exact wherever the result is a normal
// float. It takes two factors, since one of 2^-128 would not be.
class PowerOfTwo {
public:
    explicit PowerOfTwo(float magnitude)
    {
        int exponent = 0;
        (void)std::frexp(magnitude, &exponent);
        m_down = {std::ldexp(1.0f, -(exponent / 2)), std::ldexp(1.0f, exponent / 2 - exponent)};
        m_up = {std::ldexp(1.0f, exponent / 2), std::ldexp(1.0f, exponent - exponent / 2)};
    }
    template <class T>
    T Down(const T& value) const
    {
        return value * m_down[0] * m_down[1];
    }
    template <class T>
    T Up(const T& value) const
    {
        return value * m_up[0] * m_up[1];
    }

private:
    std::array<float, 2> m_down, m_up;
};

// Of a vector whose squared length may be beyond a float.
float LengthOf(const Vector3& v)
{
    const float largest = std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)});
    return largest > 0.0f ? largest * (v / largest).Length() : 0.0f;
}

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
    m_nodes.RemoveAll();
    m_rootCount = 0;
    return m_vertices.Reserve(kMaxVertexCount) && m_sources.Reserve(kMaxExactSources) &&
           m_grid.Resize(kGridSize * kGridSize * kGridSize);
}

void ParticleIsosurface::Destroy()
{
    m_vertices.RemoveAll(true);
    m_grid.RemoveAll(true);
    m_sources.RemoveAll(true);
    m_nodes.RemoveAll(true);
    m_rootCount = 0;
}

void ParticleIsosurface::Build(std::span<const GFXParticle> particles, const Box& bounds)
{
    if (!Create())
        return;
    const Vector3 margin = Vector3::One() * kMargin;
    const Vector3 origin = bounds.min - margin;
    const Vector3 extent = (bounds.max + margin - origin).Abs();
    // A space whose squared size is beyond a float is not sampled. Its cells are wider than any particle's field
    // reaches, and the squared sizes of the tree's boxes overflow, so that no box could stand for its sources and every
    // grid point would sum them all: a frame of minutes.
    if (!std::isfinite(extent.SqrLength()))
        return;
    const Vector3 step = extent / float(kGridSize);

    const FlushSubnormals flush;
    GatherSources(particles);
    if (m_sources.GetCount() > kMaxExactSources)
        BuildTree();
    ForEachIndex(kGridSize, [&](uint32_t x, uint32_t y, uint32_t z) {
        At(x, y, z) = Sample(origin + step * Vector3(float(x), float(y), float(z)));
    });
    ForEachIndex(kGridSize - 1, [&](uint32_t x, uint32_t y, uint32_t z) { PolygonizeCell(x, y, z); });
}

// Those of no strength add nothing, and nor do those without a place or a finite strength, which would make every
// value of the field undefined and keep the tree from dividing the others. A strength below the smallest normal float
// draws a sphere far smaller than a cell, and the tree could not take the inverse of the sum of a few. The rest go
// positive first.
void ParticleIsosurface::GatherSources(std::span<const GFXParticle> particles)
{
    if (!m_sources.Reserve(uint32_t(particles.size())))
        return;
    const auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    for (const GFXParticle& particle : particles) {
        const float strength = particle.size * particle.color.GetAF();
        if (std::isnormal(strength) && finite(particle.position))
            m_sources.Add({particle.position, strength});
    }
    std::partition(m_sources.begin(), m_sources.end(), [](const Source& source) { return source.strength > 0.0f; });
}

void ParticleIsosurface::BuildTree()
{
    const auto positive = uint32_t(std::ranges::count_if(m_sources, [](const Source& s) { return s.strength > 0; }));
    const uint32_t count = m_sources.GetCount();
    for (const auto& [first, size] : {std::pair{0u, positive}, std::pair{positive, count - positive}}) {
        if (size > 0)
            m_rootCount += AddNode(first, size) != kNoIndex;
    }
    for (uint32_t root = 0; root < m_rootCount; ++root)
        Split(root, 0);
}

// Gives the node's index, or kNoIndex when there is no room for it.
uint32_t ParticleIsosurface::AddNode(uint32_t first, uint32_t count)
{
    Node node;
    node.first = first;
    node.count = count;
    const std::span<const Source> sources(&m_sources[first], count);
    // The centre is weighed with places and strengths scaled by powers of two that bring the largest to below 1,
    // which changes no bit of it. Unscaled, the products of particles near the smallest normal float were taken as 0,
    // so that every box's centre fell on the origin and its radius reached from there; near the largest float, or
    // for particles 1e34 away, their sums went beyond a float and the centre came out undefined. Either way no box
    // stood for its particles, and every grid point summed them all.
    float largestStrength = 0.0f, largestCoordinate = 0.0f;
    for (const Source& source : sources) {
        largestStrength = std::max(largestStrength, std::abs(source.strength));
        for (const float coordinate : {source.position.x, source.position.y, source.position.z})
            largestCoordinate = std::max(largestCoordinate, std::abs(coordinate));
    }
    const PowerOfTwo strengthScale(largestStrength), placeScale(largestCoordinate);
    Vector3 weighted;
    float weight = 0.0f;
    for (const Source& source : sources) {
        const float scaled = strengthScale.Down(source.strength);
        weighted += placeScale.Down(source.position) * scaled;
        weight += scaled;
        node.strength += source.strength;
    }
    node.centre = placeScale.Up(weighted / weight);
    // So is the radius, whose square went beyond a float for a box wider than 1e19, which then stood for its
    // particles nowhere.
    const Vector3 centre = placeScale.Down(node.centre);
    float radius2 = 0.0f;
    for (const Source& source : sources)
        radius2 = std::max(radius2, (placeScale.Down(source.position) - centre).SqrLength());
    node.radius = placeScale.Up(std::sqrt(radius2));
    if (radius2 > 0.0f) {
        for (const Source& source : sources) {
            const Vector3 d = placeScale.Down(source.position) - centre;
            const float products[6] = {d.x * d.x, d.y * d.y, d.z * d.z, d.x * d.y, d.x * d.z, d.y * d.z};
            for (size_t i = 0; i < node.spread.size(); ++i)
                node.spread[i] += source.strength * (products[i] / radius2);
        }
    }
    return m_nodes.Add(node);
}

// Sorts the node's sources into the eighths of their box, each of which becomes a child.
void ParticleIsosurface::Split(uint32_t index, uint32_t depth)
{
    const Node node = m_nodes[index];
    if (node.count <= kLeafSize || depth >= kMaxDepth || !(node.radius > 0.0f))
        return;
    Box box{m_sources[node.first].position, m_sources[node.first].position};
    for (uint32_t i = node.first; i < node.first + node.count; ++i)
        box.Extend(m_sources[i].position);
    const Vector3 middle = (box.min + box.max) * 0.5f;

    // Halves by x, then by y, then by z: eight runs, some of them empty.
    Source* const begin = &m_sources[node.first];
    Source* const end = begin + node.count;
    std::array<Source*, 9> bounds{};
    bounds[0] = begin;
    bounds[8] = end;
    bounds[4] = std::partition(begin, end, [&](const Source& s) { return s.position.x < middle.x; });
    for (const uint32_t half : {0u, 4u}) {
        bounds[half + 2] =
            std::partition(bounds[half], bounds[half + 4], [&](const Source& s) { return s.position.y < middle.y; });
        for (const uint32_t quarter : {half, half + 2}) {
            bounds[quarter + 1] = std::partition(bounds[quarter], bounds[quarter + 2],
                                                 [&](const Source& s) { return s.position.z < middle.z; });
        }
    }

    const uint32_t firstChild = m_nodes.GetCount();
    uint32_t childCount = 0;
    for (uint32_t eighth = 0; eighth < 8; ++eighth) {
        const auto size = uint32_t(bounds[eighth + 1] - bounds[eighth]);
        if (size == node.count)
            return; // the box could not be cut
        if (size > 0 && AddNode(uint32_t(bounds[eighth] - m_sources.GetData()), size) == kNoIndex)
            return;
        childCount += size > 0;
    }
    m_nodes[index].firstChild = firstChild;
    m_nodes[index].childCount = childCount;
    for (uint32_t child = firstChild; child < firstChild + childCount; ++child)
        Split(child, depth + 1);
}

void ParticleIsosurface::AddSources(GridPoint& point, uint32_t first, uint32_t count) const
{
    for (const Source& source : std::span(m_sources.GetData() + first, count)) {
        const Vector3 away = point.position - source.position;
        const float strength = source.strength * Math::InvIfNotNull(away.SqrLength());
        point.value += strength;
        point.normal += away.Normalized() * strength;
    }
}

ParticleIsosurface::GridPoint ParticleIsosurface::Sample(const Vector3& position) const
{
    GridPoint point{0.0f, position, {}};
    if (m_nodes.IsEmpty()) {
        AddSources(point, 0, m_sources.GetCount());
        return point;
    }

    // Deep enough for every node of a path and the siblings that wait beside it.
    std::array<uint32_t, 8 * (kMaxDepth + 1)> pending;
    uint32_t pendingCount = 0;
    for (uint32_t root = 0; root < m_rootCount; ++root)
        pending[pendingCount++] = root;
    while (pendingCount > 0) {
        const Node& node = m_nodes[pending[--pendingCount]];
        const Vector3 away = position - node.centre;
        const float distance2 = away.SqrLength();
        if (!std::isfinite(distance2)) {
            // Over 1e19 away, where squares go beyond a float. The field of such a box is its strength over the
            // squared distance, which can still be large, and its spread a share of that too small to count.
            const float distance = LengthOf(away);
            if (node.radius < kOpening * distance) {
                const float pull = node.strength / distance / distance;
                point.value += pull;
                point.normal += away / distance * pull;
                continue;
            }
        } else if (node.radius * node.radius < kOpening * kOpening * distance2) {
            // 1 / |away - δ|² to the second order in δ, whose first-order terms cancel about the centre. Each factor
            // stays near the strength or below 1, so that a box 1e18 wide still gives a finite value.
            const float inverse2 = Math::InvIfNotNull(distance2);
            const Vector3 unit = away.Normalized();
            const std::array<float, 6>& q = node.spread;
            const float along = unit.x * unit.x * q[0] + unit.y * unit.y * q[1] + unit.z * unit.z * q[2] +
                                2 * (unit.x * unit.y * q[3] + unit.x * unit.z * q[4] + unit.y * unit.z * q[5]);
            const float share = node.radius * node.radius * inverse2; // below kOpening²
            const float spread = (4 * along - (q[0] + q[1] + q[2])) * share * inverse2;
            point.value += node.strength * inverse2 + spread;
            point.normal += unit * (node.strength * inverse2);
            continue;
        }
        if (node.childCount == 0) {
            AddSources(point, node.first, node.count);
        } else {
            for (uint32_t child = node.firstChild; child < node.firstChild + node.childCount; ++child)
                pending[pendingCount++] = child;
        }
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
