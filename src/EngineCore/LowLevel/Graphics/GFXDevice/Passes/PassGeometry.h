// What the passes that write their own vertices have in common.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {

// Makes the buffer the only geometry of the next draws, and its own source of colours if it has any.
void BindPassBuffer(GFXDevice& device, GFXVertexBuffer* buffer);
// Then sets the states and the streams as for any draw.
void SetupPassDraw(GFXDevice& device, GFXVertexBuffer* buffer);

// Unlit, unculled, unfogged and without depth test or write.
void SetupScreenStates(RenderStates& states);
void EndScreenPass(GFXDevice& device);

// Without a texture the first stage gets the white one.
void BindPassTexture(GFXDevice& device, const GFXTexture* texture);

inline constexpr Sampler kClampedLinear{TextureAddress::Clamp, TextureAddress::Clamp, TextureFilter::Linear};

// Appends vertices to a ring, and draws those that were written.
class VertexWriter {
public:
    using Corners = std::array<Vector3, 4>;

    // Grows the ring if it has to. Test the writer before using it.
    VertexWriter(GFXDevice& device, VertexRingKind kind, uint32_t maxCount);
    ~VertexWriter() { Commit(); }
    VertexWriter(const VertexWriter&) = delete;
    VertexWriter& operator=(const VertexWriter&) = delete;

    explicit operator bool() const { return m_buffer != nullptr; }
    uint32_t GetCount() const { return m_count; }

    void Add(const Vector3& position, GFXColor color);
    void Add(const Vector3& position, GFXColor color, const Vector2& uv);
    void Add(const Vector2& position, const Vector2& uv);

    // Ends the writing.
    VertexRange Commit();
    void Draw(PrimitiveType type);

    // Quads, with their corners in order around them.
    static uint32_t GetQuadSize(const GFXDevice& device)
    {
        return device.GetCapabilities().quadsAsFourVertices ? 4 : 6;
    }
    static uint32_t GetQuadCapacity(GFXDevice& device, VertexRingKind kind);
    void AddQuad(const Corners& corners, GFXColor color);
    void AddQuad(const std::array<Vector2, 4>& corners, const std::array<Vector2, 4>& uvs);
    void DrawQuads();

private:
    void WritePosition(const Vector3& position);
    void WriteTexCoord(const Vector2& uv);
    std::span<const uint8_t> GetQuadCorners() const;

    GFXDevice& m_device;
    VertexRing& m_ring;
    GFXVertexBuffer* m_buffer = nullptr; // while it is locked
    uint32_t m_count = 0;
};

} // namespace Corvane::EngineCore
