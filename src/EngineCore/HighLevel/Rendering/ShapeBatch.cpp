#include "EngineCore/HighLevel/Rendering/ShapeBatch.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

// A batch is drawn once it has no room for eight more of the largest subsets.
constexpr uint32_t kReserve = 8 * ShapeBatch::kMaxSubsetVertices;

// Whole triangles only: a stray corner would shift those of every later subset.
uint32_t CountCorners(const ShapeGeometry& geometry)
{
    const GFXIndexBuffer* indices = geometry.indices;
    const uint32_t count = indices ? std::min(indices->GetDrawCount(), indices->GetIndexCount())
                                   : std::min(geometry.vertices->GetDrawCount(), geometry.vertices->GetVertexCount());
    return count - count % 3;
}

} // namespace

ShapeBatch::ShapeBatch(const GFXDeviceCapabilities& capabilities)
{
    // Such a device converts every buffer that it draws, sources and batch alike.
    if (capabilities.fixedPointVertices)
        return;

    using enum GFXVertexFormat;
    const bool reversed = capabilities.reversedVertexFormats;
    m_plainVertices = GFXVertexBuffer::Create(reversed ? TNP : PNT, BufferUsage::Dynamic, kCapacity);
    m_coloredVertices = GFXVertexBuffer::Create(reversed ? TCNP : PNCT, BufferUsage::Dynamic, kCapacity);
    if (m_plainVertices && m_coloredVertices)
        m_indices = GFXIndexBuffer::Create(GFXIndexBuffer::k16Bit, BufferUsage::Dynamic, kCapacity);
}

GFXVertexBuffer* ShapeBatch::ChooseBuffer(const ShapeGeometry& geometry) const
{
    const GFXVertexFormat format = geometry.vertices->GetFormat();
    if (format == m_plainVertices->GetFormat())
        return geometry.colors ? m_coloredVertices : m_plainVertices;
    return format == m_coloredVertices->GetFormat() ? m_coloredVertices.Get() : nullptr;
}

bool ShapeBatch::Accepts(const ShapeGeometry& geometry) const
{
    if (!m_indices || !ChooseBuffer(geometry) || geometry.tangents || CountCorners(geometry) > kCapacity)
        return false;

    const uint32_t vertexCount = geometry.vertices->GetVertexCount();
    const GFXVertexBuffer* colors = geometry.colors;
    return (!colors || (colors->Has(VertexComponent::Color) && colors->GetVertexCount() >= vertexCount)) &&
           (!geometry.indices || geometry.indices->IsDrawableWith(vertexCount));
}

bool ShapeBatch::HasRoomFor(const ShapeGeometry& geometry) const
{
    return m_vertexCount + geometry.vertices->GetVertexCount() <= kCapacity &&
           m_indexCount + CountCorners(geometry) <= kCapacity;
}

bool ShapeBatch::IsNearlyFull() const
{
    return std::max(m_vertexCount, m_indexCount) + kReserve >= kCapacity;
}

void ShapeBatch::Append(const ShapeGeometry& geometry, const Matrix44& model)
{
    if (IsEmpty()) {
        m_vertices = ChooseBuffer(geometry);
        m_hasColors = geometry.colors != nullptr;
        m_vertices->Lock(LockMode::Write, 0, 0, LockFlags::Discard);
        m_indices->Lock(LockMode::Write, 0, 0, LockFlags::Discard);
    }
    AppendIndices(geometry);
    AppendVertices(geometry, model);
}

void ShapeBatch::AppendIndices(const ShapeGeometry& geometry)
{
    const uint32_t count = CountCorners(geometry);
    for (uint32_t i = 0; i < count; ++i)
        m_indices->SetIndex(m_indexCount + i, m_vertexCount + (geometry.indices ? geometry.indices->GetIndex(i) : i));
    m_indexCount += count;
}

void ShapeBatch::AppendVertices(const ShapeGeometry& geometry, const Matrix44& model)
{
    const GFXVertexBuffer& source = *geometry.vertices;
    GFXVertexBuffer& merged = *m_vertices;
    const uint32_t count = source.GetVertexCount();
    const bool scaled = !Math::IsNearZero(model.Determinant33() - 1);

    for (uint32_t from = 0, to = m_vertexCount; from < count; ++from, ++to) {
        const Vector3 normal = model.TransformNormal(source.GetNormal(from));
        merged.SetPosition(to, model.TransformPoint(source.GetPosition(from)));
        merged.SetNormal(to, scaled ? normal.Normalized() : normal);
        merged.SetTexCoord(to, 0, source.GetTexCoord(from, 0));
        if (geometry.colors)
            merged.SetColorRGBA(to, geometry.colors->GetColorRGBA(from));
    }
    m_vertexCount += count;
}

ShapeGeometry ShapeBatch::Finish()
{
    GFXVertexBuffer* vertices = std::exchange(m_vertices, nullptr);
    vertices->Unlock();
    vertices->SetDrawCount(std::exchange(m_vertexCount, 0));
    m_indices->Unlock();
    m_indices->SetDrawCount(std::exchange(m_indexCount, 0));
    return {.vertices = vertices, .indices = m_indices, .colors = m_hasColors ? vertices : nullptr};
}

} // namespace Corvane::EngineCore
