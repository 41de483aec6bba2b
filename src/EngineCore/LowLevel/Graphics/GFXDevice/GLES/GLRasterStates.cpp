#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLRasterStates.h"

namespace Corvane::EngineCore {
namespace {

GLenum ToGL(BlendFactor factor)
{
    static constexpr GLenum kFactors[] = {
        GL_ZERO, GL_ONE, GL_SRC_COLOR, GL_DST_COLOR, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE_MINUS_SRC_COLOR};
    return kFactors[size_t(factor)];
}

GLenum ToGL(StencilOperation operation)
{
    static constexpr GLenum kOperations[] = {GL_KEEP, GL_ZERO, GL_REPLACE, GL_INCR, GL_DECR, GL_INVERT};
    return kOperations[size_t(operation)];
}

} // namespace

GLenum ToGL(Comparison comparison)
{
    static constexpr GLenum kComparisons[] = {GL_LESS,  GL_LEQUAL, GL_GREATER, GL_GEQUAL,
                                              GL_NEVER, GL_ALWAYS, GL_EQUAL,   GL_NOTEQUAL};
    return kComparisons[size_t(comparison)];
}

void GLRasterStates::Apply(const RenderStates& states, const PixelRectangle& viewport)
{
    if (m_viewport.Update(viewport))
        gl.Viewport(viewport.x, viewport.y, viewport.width, viewport.height);

    SendSwitch(m_blend, GL_BLEND, states.blend);
    if (m_blendFactors.Update(states.blendFactors))
        gl.BlendFunc(ToGL(states.blendFactors.source), ToGL(states.blendFactors.destination));
    SendColorWrite(states.colorWrite);

    SendSwitch(m_cull, GL_CULL_FACE, states.cull);
    if (m_cullFace.Update(states.cullFace))
        gl.CullFace(states.cullFace == CullFace::Front ? GL_FRONT : GL_BACK);

    SendSwitch(m_depthTest, GL_DEPTH_TEST, states.depthTest);
    if (IsTestComparison(states.depthFunction) && m_depthFunction.Update(states.depthFunction))
        gl.DepthFunc(ToGL(states.depthFunction));
    SendDepthWrite(states.depthWrite);

    SendSwitch(m_polygonOffsetFill, GL_POLYGON_OFFSET_FILL, states.polygonOffsetFill);
    if (m_polygonOffset.Update(states.polygonOffset))
        gl.PolygonOffset(states.polygonOffset, states.polygonOffset);
}

void GLRasterStates::ApplyStencil(const RenderStates& states)
{
    SendSwitch(m_stencilTest, GL_STENCIL_TEST, states.stencilTest);
    SendStencilWriteMask(states.stencilWriteMask);

    const StencilFunction& function = states.stencilFunction;
    if (m_stencilFunction.Update(function))
        gl.StencilFunc(ToGL(function.comparison), GLint(function.reference), function.mask);

    const StencilOperations& operations = states.stencilOperations;
    if (m_stencilOperations.Update(operations))
        gl.StencilOp(ToGL(operations.fail), ToGL(operations.depthFail), ToGL(operations.pass));
}

void GLRasterStates::Clear(ClearMask mask, GFXColor color)
{
    SendColorWrite(mask.color);
    SendDepthWrite(mask.depth);
    SendStencilWriteMask(mask.stencil ? ~0u : 0u);

    gl.ClearColor(color.GetRF(), color.GetGF(), color.GetBF(), color.GetAF());
    gl.ClearDepthf(1.0f);
    gl.ClearStencil(0);
    gl.Clear((mask.color ? GL_COLOR_BUFFER_BIT : 0) | (mask.depth ? GL_DEPTH_BUFFER_BIT : 0) |
             (mask.stencil ? GL_STENCIL_BUFFER_BIT : 0));
}

void GLRasterStates::SendColorWrite(bool on)
{
    if (m_colorWrite.Update(on))
        gl.ColorMask(on, on, on, on);
}

void GLRasterStates::SendDepthWrite(bool on)
{
    if (m_depthWrite.Update(on))
        gl.DepthMask(on);
}

void GLRasterStates::SendStencilWriteMask(uint32_t mask)
{
    if (m_stencilWriteMask.Update(mask))
        gl.StencilMask(mask);
}

} // namespace Corvane::EngineCore
