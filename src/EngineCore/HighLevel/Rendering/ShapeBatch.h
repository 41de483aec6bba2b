// Merges small triangle lists into one draw, by copying their vertices in world space into a pair of dynamic buffers.
// Owned by the shape renderer; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXIndexBuffer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"

namespace Corvane::EngineCore {

class GFXTexture;
struct GFXDeviceCapabilities;

// The buffers of one draw. Only the vertices must be there.
struct ShapeGeometry {
    GFXVertexBuffer* vertices = nullptr;
    GFXIndexBuffer* indices = nullptr;
    GFXVertexBuffer* colors = nullptr;
    GFXVertexBuffer* tangents = nullptr;
    GFXVertexBuffer* lightMapCoordinates = nullptr;
    GFXTexture* lightMap = nullptr;

    bool operator==(const ShapeGeometry&) const = default;
};

class ShapeBatch {
public:
    static constexpr uint32_t kCapacity = 1024; // vertices, and indices
    static constexpr uint32_t kMaxSubsetVertices = 32;

    // Without memory for its buffers, the batch accepts nothing.
    explicit ShapeBatch(const GFXDeviceCapabilities& capabilities);

    // Whether an empty batch could take it.
    bool Accepts(const ShapeGeometry& geometry) const;
    bool HasRoomFor(const ShapeGeometry& geometry) const;
    bool IsEmpty() const { return !m_vertices; }
    bool IsNearlyFull() const;

    // All of one batch have the same vertex format, and colours or none.
    void Append(const ShapeGeometry& geometry, const Matrix44& model);
    // What was appended, valid until the next Append. The batch is empty afterwards.
    ShapeGeometry Finish();

private:
    GFXVertexBuffer* ChooseBuffer(const ShapeGeometry& geometry) const;
    void AppendIndices(const ShapeGeometry& geometry);
    void AppendVertices(const ShapeGeometry& geometry, const Matrix44& model);

    Ref<GFXVertexBuffer> m_plainVertices;
    Ref<GFXVertexBuffer> m_coloredVertices;
    Ref<GFXIndexBuffer> m_indices;

    // Of the open batch, whose buffers stay locked.
    GFXVertexBuffer* m_vertices = nullptr;
    bool m_hasColors = false;
    uint32_t m_vertexCount = 0;
    uint32_t m_indexCount = 0;
};

} // namespace Corvane::EngineCore
