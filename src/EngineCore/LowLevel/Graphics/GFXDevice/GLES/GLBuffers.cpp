#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLBuffers.h"

namespace Corvane::EngineCore {

GLBuffers::~GLBuffers()
{
    if (!m_buffers.IsEmpty())
        gl.DeleteBuffers(GLsizei(m_buffers.GetCount()), m_buffers.GetKeys().data());
}

GLuint GLBuffers::Create(BufferKind kind, uint32_t byteSize, bool dynamic)
{
    GLuint name = 0;
    if (m_capabilities.bufferObjects && (!dynamic || m_capabilities.dynamicBufferObjects))
        gl.GenBuffers(1, &name);
    if (name == 0)
        return 0;

    const Buffer buffer{kind, GLenum(dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW), byteSize};
    if (!m_buffers.Add(name, buffer)) {
        gl.DeleteBuffers(1, &name);
        return 0;
    }
    BindForEditing(kind, name);
    gl.BufferData(GetTarget(kind), byteSize, nullptr, buffer.usage);
    return name;
}

bool GLBuffers::Update(GLuint name, uint32_t byteOffset, std::span<const uint8_t> data, bool discard)
{
    const Buffer* buffer = m_buffers.Get(name);
    if (!buffer || !data.data() || uint64_t(byteOffset) + data.size() > buffer->byteSize)
        return false;

    const GLenum target = GetTarget(buffer->kind);
    BindForEditing(buffer->kind, name);
    // New storage spares the wait for draws that still read the old.
    if (discard)
        gl.BufferData(target, buffer->byteSize, nullptr, buffer->usage);
    gl.BufferSubData(target, byteOffset, GLsizeiptr(data.size()), data.data());
    return true;
}

void GLBuffers::Destroy(GLuint name)
{
    if (!m_buffers.Remove(name))
        return;
    gl.DeleteBuffers(1, &name);
    ForgetBindings();
}

const void* GLBuffers::BindStream(const VertexStream& stream)
{
    Bind(BufferKind::Vertex, stream.buffer);
    return stream.buffer != 0 ? reinterpret_cast<const void*>(uintptr_t{stream.offset})
                              : stream.clientData + stream.offset;
}

// Buffers are edited between frames too, when the host may have bound its own.
void GLBuffers::BindForEditing(BufferKind kind, GLuint name)
{
    m_bound[size_t(kind)].Forget();
    Bind(kind, name);
}

} // namespace Corvane::EngineCore
