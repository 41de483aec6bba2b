// A dynamic vertex buffer that is written front to back and starts over when full, so that a frame's many small
// uploads never wait for vertices that are still being drawn. Owned by the device; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/PrimitiveType.h"

namespace Corvane::EngineCore {

class GFXVertexBuffer;
struct GFXDeviceCapabilities;

enum class VertexRingKind : uint8_t { Overlay, Skinning, Particles, Trails, Vegetation, Curves, Count };

class VertexRing {
public:
    VertexRing(VertexRingKind kind, const GFXDeviceCapabilities& capabilities);
    ~VertexRing();

    // Creates the buffer or grows it to at least that size. The rings of particles and vegetation come with the
    // texture coordinates of their quads filled in. Growing moves the vertices: set the streams up again.
    bool Ensure(uint32_t vertexCount);
    void Release();

    GFXVertexBuffer* GetBuffer() const { return m_buffer.Get(); }
    uint32_t GetCapacity() const;

    // Locks the next `count` vertices for writing, as vertices 0 to count - 1 of the buffer returned.
    // Null when they cannot be had.
    GFXVertexBuffer* Reserve(uint32_t count);

    // Ends the write and gives the vertices to draw: all that were reserved, or only the first `written`.
    VertexRange Commit() { return Commit(m_range.count); }
    VertexRange Commit(uint32_t written);

    VertexRange GetLastRange() const { return m_range; }

private:
    bool PrefillQuads(uint32_t firstVertex);

    VertexRingKind m_kind;
    const GFXDeviceCapabilities& m_capabilities;
    Ref<GFXVertexBuffer> m_buffer;
    VertexRange m_range;
};

} // namespace Corvane::EngineCore
