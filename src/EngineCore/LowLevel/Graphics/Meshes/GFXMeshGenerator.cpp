#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"

#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint32_t kCircleSegments = 32;

struct Vertex {
    Vector3 position;
    Vector2 uv = {};
    Vector3 normal = {};
};

// Gathers vertices and then gives them to a subset.
class Shape {
public:
    void Add(std::initializer_list<Vertex> vertices)
    {
        // Doubling, because an array's own steps are too small for a finely divided sphere.
        if (m_vertices.GetCapacity() - m_vertices.GetCount() < vertices.size())
            m_vertices.Grow(m_vertices.GetCapacity());
        for (const Vertex& vertex : vertices)
            m_complete &= m_vertices.Add(vertex) != kNoIndex;
    }
    // Counter-clockwise as seen from the front.
    void AddQuad(const Vertex& a, const Vertex& b, const Vertex& c, const Vertex& d) { Add({a, b, c, c, d, a}); }

    bool Store(GFXMeshSubset& subset, PrimitiveType type) const
    {
        if (!m_complete || m_vertices.IsEmpty())
            return false;
        const auto buffer = GFXVertexBuffer::Create(GFXVertexFormat::PNT, BufferUsage::Static, m_vertices.GetCount());
        if (!buffer)
            return false;

        const BufferLock lock(*buffer, LockMode::Write);
        for (uint32_t i = 0; i < m_vertices.GetCount(); ++i) {
            buffer->SetPosition(i, m_vertices[i].position);
            buffer->SetNormal(i, m_vertices[i].normal);
            buffer->SetTexCoord(i, 0, m_vertices[i].uv);
        }
        subset.SetVB(buffer);
        subset.SetIB(nullptr);
        subset.SetPrimitiveType(type);
        return true;
    }

    // Smoothing has to come before the vertices are welded, because it decides which of them are equal.
    bool StoreSolid(GFXMeshSubset& subset, void (*smooth)(GFXMeshSubset&) = nullptr) const
    {
        if (!Store(subset, PrimitiveType::TriangleList))
            return false;
        subset.ComputeFaceNormals();
        if (smooth)
            smooth(subset);
        subset.CreateSequentialIB();
        subset.OptimizeIndices();
        return true;
    }

private:
    Array<Vertex> m_vertices;
    bool m_complete = true;
};

// One of the equal steps around a circle. The last is exactly the first, so that seams close.
struct Step {
    Step(uint32_t index, uint32_t count) : share(float(index) / float(count))
    {
        const float angle = Math::kTwoPi * float(index % count) / float(count);
        cos = std::cos(angle);
        sin = std::sin(angle);
    }

    float share;
    float cos;
    float sin;
};

// Places points on circles around an axis.
class Lathe {
public:
    Lathe(const Vector3& axis, const Vector3& base) : m_base(base), m_axis(axis.Normalized())
    {
        const Vector3 up = std::fabs(m_axis.y) > 0.5f ? Vector3::UnitZ() : Vector3::UnitY();
        m_sinAxis = m_axis.CrossProduct(up).CrossProduct(m_axis).Normalized();
        m_cosAxis = m_sinAxis.CrossProduct(m_axis).Normalized();
    }

    Vector3 OnAxis(float height) const { return m_base + m_axis * height; }
    Vector3 At(const Step& step, float radius, float height) const
    {
        return OnAxis(height) + m_cosAxis * (radius * step.cos) + m_sinAxis * (radius * step.sin);
    }

private:
    Vector3 m_base;
    Vector3 m_axis;
    Vector3 m_cosAxis;
    Vector3 m_sinAxis;
};

constexpr Vector2 kCapCenterUV{0.5f, 0.5f};

// A corner of a box, by the signs of its coordinates, with its texture coordinates.
struct Corner {
    std::string_view signs;
    Vector2 uv = {};

    Vector3 GetOffset(const Vector3& size) const
    {
        const auto half = [&](size_t axis) { return signs[axis] == '+' ? 0.5f : -0.5f; };
        return size * Vector3(half(0), half(1), half(2));
    }
};
using Face = Corner[6];

// clang-format off
constexpr Face kBoxFaces[] = {
    {{"+++", {1, 0}}, {"++-", {1, 1}}, {"-+-", {0, 1}},   {"-+-", {0, 1}}, {"-++", {0, 0}}, {"+++", {1, 0}}},
    {{"+-+", {1, 1}}, {"---", {0, 0}}, {"+--", {1, 0}},   {"---", {0, 0}}, {"+-+", {1, 1}}, {"--+", {0, 1}}},
    {{"-++", {1, 1}}, {"-+-", {0, 1}}, {"---", {0, 0}},   {"---", {0, 0}}, {"--+", {1, 0}}, {"-++", {1, 1}}},
    {{"+++", {0, 1}}, {"+--", {1, 0}}, {"++-", {1, 1}},   {"+--", {1, 0}}, {"+++", {0, 1}}, {"+-+", {0, 0}}},
    {{"+++", {1, 1}}, {"--+", {0, 0}}, {"+-+", {1, 0}},   {"--+", {0, 0}}, {"+++", {1, 1}}, {"-++", {0, 1}}},
    {{"++-", {0, 1}}, {"+--", {0, 0}}, {"---", {1, 0}},   {"---", {1, 0}}, {"-+-", {1, 1}}, {"++-", {0, 1}}},
};

constexpr Face kSkyBoxFaces[] = {
    {{"++-", {1, 1}}, {"-+-", {0, 1}}, {"---", {0, 0}},   {"---", {0, 0}}, {"+--", {1, 0}}, {"++-", {1, 1}}},
    {{"+++", {1, 1}}, {"++-", {0, 1}}, {"+--", {0, 0}},   {"+--", {0, 0}}, {"+-+", {1, 0}}, {"+++", {1, 1}}},
    {{"+++", {0, 1}}, {"+-+", {0, 0}}, {"--+", {1, 0}},   {"--+", {1, 0}}, {"-++", {1, 1}}, {"+++", {0, 1}}},
    {{"-++", {0, 1}}, {"--+", {0, 0}}, {"---", {1, 0}},   {"---", {1, 0}}, {"-+-", {1, 1}}, {"-++", {0, 1}}},
    {{"+++", {1, 1}}, {"-++", {0, 1}}, {"-+-", {0, 0}},   {"-+-", {0, 0}}, {"++-", {1, 0}}, {"+++", {1, 1}}},
    {{"+-+", {1, 0}}, {"+--", {1, 1}}, {"---", {0, 1}},   {"---", {0, 1}}, {"--+", {0, 0}}, {"+-+", {1, 0}}},
};
// clang-format on

void AddFace(Shape& shape, const Face& face, const Vector3& size, const Vector3& center)
{
    for (const Corner& corner : face)
        shape.Add({{center + corner.GetOffset(size), corner.uv}});
}

} // namespace

GFXMeshGenerator& GFXMeshGenerator::GetInstance()
{
    static GFXMeshGenerator generator;
    return generator;
}

bool GFXMeshGenerator::GenerateLine(GFXMeshSubset& subset)
{
    Shape shape;
    shape.Add({{Vector3::Zero()}, {Vector3::One()}});
    return shape.Store(subset, PrimitiveType::LineList);
}

bool GFXMeshGenerator::GenerateDisc(GFXMeshSubset& subset, float radius)
{
    const Lathe lathe(Vector3::UnitZ(), Vector3::Zero());
    const auto rim = [&](uint32_t index) { return Vertex{lathe.At({index, kCircleSegments}, radius, 0.0f)}; };
    Shape shape;
    for (uint32_t segment = 0; segment < kCircleSegments; ++segment)
        shape.Add({{Vector3::Zero()}, rim(segment), rim(segment + 1)});
    return shape.StoreSolid(subset);
}

bool GFXMeshGenerator::GenerateCircle(GFXMeshSubset& subset, float radius)
{
    const Lathe lathe(Vector3::UnitZ(), Vector3::Zero());
    Shape shape;
    for (uint32_t index = 0; index <= kCircleSegments; ++index)
        shape.Add({{lathe.At({index, kCircleSegments}, radius, 0.0f)}});
    return shape.Store(subset, PrimitiveType::LineStrip);
}

bool GFXMeshGenerator::GenerateBox(GFXMeshSubset& subset, const Vector3& size, const Vector3& center)
{
    Shape shape;
    for (const Face& face : kBoxFaces)
        AddFace(shape, face, size, center);
    return shape.StoreSolid(subset);
}

bool GFXMeshGenerator::GenerateBoxCorners(GFXMeshSubset& subset, const Vector3& size, const Vector3& center)
{
    Shape shape;
    for (const std::string_view signs : {"+++", "-++", "+-+", "++-", "--+", "-+-", "+--", "---"}) {
        const Vector3 corner = Corner{signs}.GetOffset(size);
        for (size_t axis = 0; axis < 3; ++axis) {
            Vector3 end = corner;
            end[axis] *= 0.5f;
            shape.Add({{center + corner, {}, Vector3::UnitY()}, {center + end, {}, Vector3::UnitY()}});
        }
    }
    return shape.Store(subset, PrimitiveType::LineList);
}

bool GFXMeshGenerator::GenerateSkyBox(GFXMesh& mesh, const Vector3& size)
{
    return std::ranges::all_of(kSkyBoxFaces, [&](const Face& face) {
        Shape shape;
        AddFace(shape, face, size, Vector3::Zero());
        GFXMeshSubset* subset = mesh.AddSubset();
        return subset && shape.StoreSolid(*subset);
    });
}

bool GFXMeshGenerator::GenerateSphere(GFXMeshSubset& subset, const Vector3& center, float radius, uint8_t segments)
{
    const auto vertexAt = [&](uint32_t meridian, uint32_t parallel) {
        const Step longitude(meridian, segments);
        const Step latitude(parallel, 2u * segments);
        // The sine of a float's pi is not 0, and would leave a pinhole.
        const float ring = parallel == segments ? 0.0f : latitude.sin;
        const Vector3 direction(longitude.cos * ring, latitude.cos, longitude.sin * ring);
        return Vertex{center + direction * radius, {longitude.share, 2.0f * latitude.share}};
    };
    Shape shape;
    for (uint32_t i = 0; i < segments; ++i) {
        for (uint32_t j = 0; j < segments; ++j)
            shape.AddQuad(vertexAt(i, j), vertexAt(i + 1, j), vertexAt(i + 1, j + 1), vertexAt(i, j + 1));
    }
    return shape.StoreSolid(subset, [](GFXMeshSubset& solid) { solid.WeldNormals(); });
}

bool GFXMeshGenerator::GenerateCone(GFXMeshSubset& subset, float radius, float height, const Vector3& axis,
                                    const Vector3& base, uint8_t segments, uint8_t stacks, bool cap)
{
    if (stacks == 0)
        return false;
    const Lathe lathe(axis, base);
    const auto side = [&](const Step& step, uint32_t stack) {
        const float rise = float(stack) / float(stacks);
        return Vertex{lathe.At(step, radius * (1.0f - rise), height * rise), {step.share, 1.0f - rise}};
    };
    const auto rim = [&](const Step& step) {
        return Vertex{lathe.At(step, radius, 0.0f), kCapCenterUV + Vector2(step.cos, step.sin) * 0.5f};
    };

    Shape shape;
    for (uint32_t segment = 0; segment < segments; ++segment) {
        const Step from(segment, segments);
        const Step to(segment + 1, segments);
        const uint32_t top = stacks - 1;
        shape.Add({side(from, top), side(to, top), {lathe.OnAxis(height), {1.0f, 1.0f}}});
        for (uint32_t stack = top; stack > 0; --stack)
            shape.AddQuad(side(from, stack - 1), side(to, stack - 1), side(to, stack), side(from, stack));
        if (cap)
            shape.Add({rim(to), rim(from), {base, kCapCenterUV}});
    }
    // In radians, which comes to a limit of about 58 degrees.
    constexpr float kSmoothingAngle = 45.0f;
    return shape.StoreSolid(subset, [](GFXMeshSubset& solid) { solid.SmoothNormals(kSmoothingAngle); });
}

bool GFXMeshGenerator::GenerateCylinder(GFXMeshSubset& subset, float radius, float length, const Vector3& axis,
                                        const Vector3& base, uint8_t segments, uint8_t stacks, bool startCap,
                                        bool endCap)
{
    if (stacks == 0)
        return false;
    const Lathe lathe(axis, base);
    const auto side = [&](const Step& step, uint32_t stack) {
        const float rise = float(stack) / float(stacks);
        return Vertex{lathe.At(step, radius, length * rise), {step.share, 1.0f - rise}};
    };
    const auto rim = [&](const Step& step, float height) {
        return Vertex{lathe.At(step, radius, height), kCapCenterUV + Vector2(step.cos, -step.sin) * 0.5f};
    };

    Shape shape;
    for (uint32_t segment = 0; segment < segments; ++segment) {
        const Step from(segment, segments);
        const Step to(segment + 1, segments);
        for (uint32_t stack = 0; stack < stacks; ++stack)
            shape.AddQuad(side(from, stack), side(to, stack), side(to, stack + 1), side(from, stack + 1));
        if (startCap)
            shape.Add({rim(to, 0.0f), rim(from, 0.0f), {base, kCapCenterUV}});
        if (endCap)
            shape.Add({rim(from, length), rim(to, length), {lathe.OnAxis(length), kCapCenterUV}});
    }
    return shape.StoreSolid(subset);
}

bool GFXMeshGenerator::GenerateEmbeddedModel(GFXMesh& mesh)
{
    constexpr uint32_t kSegments = 37;
    constexpr Vector3 kHalfSize = Vector3(0.129861f, 0.293558f, 0.5f) * 2.0f;
    constexpr Vector3 kCenter(0.0f, 0.3f, 0.0f);
    // The radius and the depth of each ring, front to back: a flared hood, the lens, and the body.
    constexpr std::array<Vector2, 5> kProfile{
        {{0.7f, -1.0f}, {0.4f, -0.6f}, {0.4f, -0.3f}, {1.0f, -0.3f}, {1.0f, 1.0f}}};

    const Lathe lathe(Vector3::UnitZ(), Vector3::Zero());
    const auto place = [&](const Step& step, const Vector2& ring) {
        return Vertex{kCenter + lathe.At(step, ring.x, ring.y) * kHalfSize};
    };

    Shape shape;
    for (uint32_t segment = 0; segment < kSegments; ++segment) {
        const Step from(segment, kSegments);
        const Step to(segment + 1, kSegments);
        const Vector2 front = kProfile.front();
        const Vector2 back = kProfile.back();
        shape.Add({place(to, front), place(from, front), place(from, {0.0f, front.y})});
        for (size_t ring = 0; ring + 1 < kProfile.size(); ++ring) {
            shape.AddQuad(place(from, kProfile[ring]), place(to, kProfile[ring]), place(to, kProfile[ring + 1]),
                          place(from, kProfile[ring + 1]));
        }
        shape.Add({place(from, back), place(to, back), place(from, {0.0f, back.y})});
    }
    GFXMeshSubset* subset = mesh.AddSubset();
    return subset && shape.StoreSolid(*subset);
}

} // namespace Corvane::EngineCore
