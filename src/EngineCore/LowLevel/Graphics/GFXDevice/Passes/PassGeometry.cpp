#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/PassGeometry.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"

namespace Corvane::EngineCore {

namespace {

auto ToFixed(auto... values)
{
    return std::array{Saturate<int32_t>(values * 0x1p16f)...};
}

} // namespace

void BindPassBuffer(GFXDevice& device, GFXVertexBuffer* buffer)
{
    device.SetIndexBuffer(nullptr);
    device.SetVertexBuffer(buffer);
    device.SetColorVertexBuffer(buffer && buffer->Has(VertexComponent::Color) ? buffer : nullptr);
    device.SetTangentVertexBuffer(nullptr);
}

void SetupPassDraw(GFXDevice& device, GFXVertexBuffer* buffer)
{
    BindPassBuffer(device, buffer);
    device.GetDrawSetup().SetupDrawStates();
    device.GetDrawSetup().SetupVertexStreams();
}

void SetupScreenStates(RenderStates& states)
{
    states.fillMode = FillMode::Solid;
    states.shadeModel = ShadeModel::Smooth;
    states.colorWrite = true;
    states.blendFactors = {};
    states.alphaTest = false;
    states.alphaReference = 0;
    states.depthTest = false;
    states.depthWrite = false;
    states.polygonOffsetFill = false;
    states.cull = false;
    states.fog = false;
    states.lighting = false;
    states.colorMaterial = false;
    states.normalizeNormals = false;
}

void EndScreenPass(GFXDevice& device)
{
    BindPassBuffer(device, nullptr);
    device.SetMaterial(nullptr);
    device.GetDrawSetup().ResetDrawStates();
}

void BindPassTexture(GFXDevice& device, const GFXTexture* texture)
{
    if (!texture)
        texture = device.GetResources().GetWhiteTexture();
    device.GetContext().stages[0].texture = texture ? texture->GetDeviceHandle() : 0;
}

VertexWriter::VertexWriter(GFXDevice& device, VertexRingKind kind, uint32_t maxCount)
    : m_device(device), m_ring(device.GetResources().GetRing(kind))
{
    if (maxCount > m_ring.GetCapacity()) {
        if (!m_ring.Ensure(maxCount))
            return;
        BindPassBuffer(device, m_ring.GetBuffer());
        device.GetDrawSetup().SetupVertexStreams();
    }
    if (maxCount > 0)
        m_buffer = m_ring.Reserve(maxCount);
}

void VertexWriter::WritePosition(const Vector3& position)
{
    if (m_buffer->IsFixedPoint())
        m_buffer->Set(m_count, VertexComponent::Position, ToFixed(position.x, position.y, position.z));
    else
        m_buffer->SetPosition(m_count, position);
}

void VertexWriter::WriteTexCoord(const Vector2& uv)
{
    if (m_buffer->IsFixedPoint())
        m_buffer->Set(m_count, TexCoordComponent(0), ToFixed(uv.x, uv.y));
    else
        m_buffer->SetTexCoord(m_count, 0, uv);
}

void VertexWriter::Add(const Vector3& position, GFXColor color)
{
    WritePosition(position);
    m_buffer->SetColorRGBA(m_count++, color);
}

void VertexWriter::Add(const Vector3& position, GFXColor color, const Vector2& uv)
{
    WriteTexCoord(uv);
    Add(position, color);
}

void VertexWriter::Add(const Vector2& position, const Vector2& uv)
{
    WritePosition({position.x, position.y, 0});
    WriteTexCoord(uv);
    ++m_count;
}

VertexRange VertexWriter::Commit()
{
    return std::exchange(m_buffer, nullptr) ? m_ring.Commit(m_count) : VertexRange{};
}

void VertexWriter::Draw(PrimitiveType type)
{
    if (const VertexRange range = Commit(); range.count > 0) {
        m_device.SetPrimitiveType(type);
        m_device.DriverDrawPrimitives(range);
    }
}

uint32_t VertexWriter::GetQuadCapacity(GFXDevice& device, VertexRingKind kind)
{
    return device.GetResources().GetRing(kind).GetCapacity() / GetQuadSize(device);
}

// The order in which the quad rings have their texture coordinates.
std::span<const uint8_t> VertexWriter::GetQuadCorners() const
{
    static constexpr uint8_t kCorners[] = {0, 1, 2, 3, 0, 2};
    return {kCorners, GetQuadSize(m_device)};
}

void VertexWriter::AddQuad(const Corners& corners, GFXColor color)
{
    for (uint8_t corner : GetQuadCorners())
        Add(corners[corner], color);
}

void VertexWriter::AddQuad(const std::array<Vector2, 4>& corners, const std::array<Vector2, 4>& uvs)
{
    for (uint8_t corner : GetQuadCorners())
        Add(corners[corner], uvs[corner]);
}

void VertexWriter::DrawQuads()
{
    Draw(m_device.GetCapabilities().quadsAsFourVertices ? PrimitiveType::QuadList : PrimitiveType::TriangleList);
}

} // namespace Corvane::EngineCore
