#include "EngineCore/LowLevel/Graphics/GFXDevice/VertexRing.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"

namespace Corvane::EngineCore {
namespace {

GFXVertexFormat ChooseFormat(VertexRingKind kind, const GFXDeviceCapabilities& capabilities)
{
    using enum GFXVertexFormat;
    const bool reversed = capabilities.fixedPointVertexFormats;
    switch (kind) {
    case VertexRingKind::Overlay: return reversed ? TP : PT;
    case VertexRingKind::Skinning: return reversed && !capabilities.multiTextureCombine ? TCNP : PNCT2;
    case VertexRingKind::Curves: return reversed ? CP : PC;
    default: return reversed ? TCP : PCT;
    }
}

} // namespace

VertexRing::VertexRing(VertexRingKind kind, const GFXDeviceCapabilities& capabilities)
    : m_kind(kind), m_capabilities(capabilities)
{}

VertexRing::~VertexRing() = default;

bool VertexRing::Ensure(uint32_t vertexCount)
{
    const uint32_t capacity = GetCapacity();
    if (m_buffer && capacity >= vertexCount)
        return true;

    if (!m_buffer)
        m_buffer = GFXVertexBuffer::Create(ChooseFormat(m_kind, m_capabilities), BufferUsage::Dynamic, vertexCount);
    else if (!m_buffer->Resize(vertexCount))
        return false;

    const bool holdsQuads = m_kind == VertexRingKind::Particles || m_kind == VertexRingKind::Vegetation;
    return m_buffer && (!holdsQuads || PrefillQuads(capacity));
}

void VertexRing::Release()
{
    m_buffer = nullptr;
}

uint32_t VertexRing::GetCapacity() const
{
    return m_buffer ? m_buffer->GetVertexCount() : 0;
}

GFXVertexBuffer* VertexRing::Reserve(uint32_t count)
{
    const uint32_t capacity = GetCapacity();
    if (count == 0 || count > capacity)
        return nullptr;

    const uint32_t next = m_range.first + m_range.count;
    const bool fits = uint64_t(next) + count < capacity;
    const VertexRange range{fits ? next : 0, count};
    const LockFlags hint = fits ? LockFlags::NoOverwrite : LockFlags::Discard;
    if (!m_buffer->Lock(LockMode::Write, range.first, count, m_kind == VertexRingKind::Curves ? LockFlags::None : hint))
        return nullptr;
    m_range = range;
    return m_buffer;
}

VertexRange VertexRing::Commit(uint32_t written)
{
    m_buffer->Unlock();
    m_range.count = std::min(written, m_range.count);
    return m_range;
}

bool VertexRing::PrefillQuads(uint32_t firstVertex)
{
    // A quad is its four corners, or two triangles of which the second repeats corners 0 and 2.
    static constexpr Vector2 kCorners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 1}};
    const uint32_t verticesPerQuad = m_capabilities.quadsAsFourVertices ? 4 : 6;
    const uint32_t count = GetCapacity() - firstVertex;

    const BufferLock lock(*m_buffer, LockMode::Write, firstVertex, count);
    if (!lock)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        const Vector2 corner = kCorners[(firstVertex + i) % verticesPerQuad];
        if (m_buffer->IsFixedPoint())
            m_buffer->SetTexCoordFixed(i, 0, fixed32(corner.x) * GFXVertexBuffer::kFixedOne,
                                       fixed32(corner.y) * GFXVertexBuffer::kFixedOne);
        else
            m_buffer->SetTexCoord(i, 0, corner);
    }
    return true;
}

} // namespace Corvane::EngineCore
