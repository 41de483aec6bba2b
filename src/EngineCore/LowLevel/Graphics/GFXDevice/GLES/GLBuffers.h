// The live GL buffer objects and the two bindings through which they are used. Owned by the back end; the buffers
// that are left go with it.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXBackend.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/Sent.h"

namespace Corvane::EngineCore {

class GLBuffers {
public:
    explicit GLBuffers(const GFXDeviceCapabilities& capabilities) : m_capabilities(capabilities) {}
    ~GLBuffers();

    GLuint Create(BufferKind kind, uint32_t byteSize, bool dynamic);
    bool Update(GLuint name, uint32_t byteOffset, std::span<const uint8_t> data, bool discard);
    void Destroy(GLuint name);

    void Bind(BufferKind kind, GLuint name)
    {
        if (m_bound[size_t(kind)].Update(name) && m_capabilities.bufferObjects)
            gl.BindBuffer(GetTarget(kind), name);
    }

    // Binds the stream's buffer, and gives what GL then takes as the stream's pointer.
    const void* BindStream(const VertexStream& stream);

    void ForgetBindings() { m_bound = {}; }

private:
    struct Buffer {
        BufferKind kind = BufferKind::Vertex;
        GLenum usage = GL_STATIC_DRAW;
        uint32_t byteSize = 0;
    };

    static GLenum GetTarget(BufferKind kind)
    {
        return kind == BufferKind::Vertex ? GL_ARRAY_BUFFER : GL_ELEMENT_ARRAY_BUFFER;
    }

    void BindForEditing(BufferKind kind, GLuint name);

    const GFXDeviceCapabilities& m_capabilities;
    IntegerHashTable<Buffer> m_buffers;
    std::array<Sent<GLuint>, 2> m_bound;
};

} // namespace Corvane::EngineCore
