#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

// Mesh files store these values. No OpenGL ES back end draws quads.
enum class PrimitiveType : uint8_t { TriangleList, TriangleStrip, TriangleFan, LineList, LineStrip, QuadList };

struct VertexRange {
    uint32_t first = 0;
    uint32_t count = 0;
};

} // namespace Corvane::EngineCore
