#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/GLES2Backend.h"

#include <bit>

namespace Corvane::EngineCore {
namespace {

struct AttributeFormat {
    VertexAttribute location;
    GLint componentCount;
    GLenum type = GL_FLOAT;
    GLboolean normalized = GL_FALSE;
};

// In the order of the streams.
constexpr AttributeFormat kAttributeFormats[] = {
    {VertexAttribute::Position, 3},
    {VertexAttribute::Normal, 3},
    {VertexAttribute::Color, 4, GL_UNSIGNED_BYTE, GL_TRUE},
    {VertexAttribute::TexCoord0, 2},
    {VertexAttribute::TexCoord1, 2},
    {VertexAttribute::LightMapCoord, 2},
    {VertexAttribute::Weight, 4, GL_UNSIGNED_BYTE, GL_TRUE},
    {VertexAttribute::Matrix, 4, GL_UNSIGNED_BYTE},
    {VertexAttribute::Tangent, 4},
};
static_assert(std::size(kAttributeFormats) == size_t(Stream::Count));

} // namespace

void GLES2Backend::ForgetSentStates()
{
    GLBackend::ForgetSentStates();
    m_current = nullptr;
}

void GLES2Backend::ApplyStates(const GFXDeviceContext& context)
{
    m_raster.Apply(context.states, context.viewport);
    if (m_capabilities.stencilBuffer)
        m_raster.ApplyStencil(context.states);

    const ProgramUniforms* program = UseProgram(context.linkedProgram);
    if (!program)
        return;
    // Whatever lies on the stages that the program does not sample can stay there.
    for (uint32_t stages = program->GetSampledStages(); stages != 0; stages &= stages - 1) {
        const uint32_t stage = uint32_t(std::countr_zero(stages));
        m_textures.Bind(stage, context.stages[stage].texture, context.stages[stage].sampler);
    }
}

bool GLES2Backend::PrepareDraw(GFXDeviceContext& context)
{
    ProgramUniforms* program = UseProgram(context.linkedProgram);
    if (!program)
        return false;
    for (size_t index = 0; index < m_attributes.size(); ++index)
        SendAttribute(index, context.streams[index]);
    program->Upload(context);
    return true;
}

bool GLES2Backend::RepeatTriangles(GFXDeviceContext& context, uint32_t indexCount, bool mirrored)
{
    if (!context.linkedProgram || !m_current)
        return false;
    // Only a model matrix that turns otherwise than the last can mirror otherwise.
    const bool turnsAlike = m_current->DiffersOnlyInPlace(context.model);
    if (!turnsAlike && (context.model.Determinant33() < 0) != mirrored)
        return false;
    m_current->UploadModelMatrix(context, turnsAlike);
    gl.DrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, nullptr);
    return true;
}

void GLES2Backend::DisableArrays()
{
    for (size_t index = 0; index < m_attributes.size(); ++index)
        SendAttribute(index, {});
}

ProgramUniforms* GLES2Backend::UseProgram(const LinkedProgram* program)
{
    if (!program)
        return nullptr;
    if (m_current && m_current->GetProgramName() == program->name)
        return m_current;

    gl.UseProgram(program->name);
    if (!m_uniforms.Contains(program->name)) {
        if (auto uniforms = MakeOwned<ProgramUniforms>(MemoryTag::Shaders, *program, m_capabilities.textureUnitCount))
            m_uniforms.Add(program->name, std::move(uniforms));
    }
    const Owned<ProgramUniforms>* uniforms = m_uniforms.Get(program->name);
    return m_current = uniforms ? uniforms->get() : nullptr;
}

inline void GLES2Backend::SendAttribute(size_t index, const VertexStream& stream)
{
    Attribute& attribute = m_attributes[index];
    const AttributeFormat& format = kAttributeFormats[index];
    const GLuint location = GLuint(format.location);
    const bool inUse = stream.IsInUse();

    // OpenGL ES promises only eight attributes.
    if (attribute.enabled.Update(inUse) && location < m_capabilities.maxVertexAttributes)
        (inUse ? gl.EnableVertexAttribArray : gl.DisableVertexAttribArray)(location);
    if (inUse && attribute.stream.Update(stream)) {
        const void* pointer = m_buffers.BindStream(stream);
        gl.VertexAttribPointer(location, format.componentCount, format.type, format.normalized, GLsizei(stream.stride),
                               pointer);
    }
}

} // namespace Corvane::EngineCore
