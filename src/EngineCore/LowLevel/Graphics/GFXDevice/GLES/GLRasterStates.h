// The render states that both versions of OpenGL ES have, and what GL was last told about them.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/Sent.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/RenderStates.h"

namespace Corvane::EngineCore {

GLenum ToGL(Comparison comparison);

// The depth test and the alpha test take no other comparisons.
constexpr bool IsTestComparison(Comparison comparison)
{
    return comparison == Comparison::LessOrEqual || comparison == Comparison::Greater;
}

inline void SendSwitch(Sent<bool>& sent, GLenum capability, bool on)
{
    if (sent.Update(on))
        (on ? gl.Enable : gl.Disable)(capability);
}

class GLRasterStates {
public:
    void Apply(const RenderStates& states, const PixelRectangle& viewport);
    void ApplyStencil(const RenderStates& states);

    // Opens the write masks of the buffers that it clears; the next Apply closes them again.
    void Clear(ClearMask mask, GFXColor color);

private:
    void SendColorWrite(bool on);
    void SendDepthWrite(bool on);
    void SendStencilWriteMask(uint32_t mask);

    Sent<PixelRectangle> m_viewport;
    Sent<bool> m_blend;
    Sent<BlendFactors> m_blendFactors;
    Sent<bool> m_colorWrite;
    Sent<bool> m_cull;
    Sent<CullFace> m_cullFace;
    Sent<bool> m_depthTest;
    Sent<Comparison> m_depthFunction;
    Sent<bool> m_depthWrite;
    Sent<bool> m_polygonOffsetFill;
    Sent<float> m_polygonOffset;
    Sent<bool> m_stencilTest;
    Sent<uint32_t> m_stencilWriteMask;
    Sent<StencilFunction> m_stencilFunction;
    Sent<StencilOperations> m_stencilOperations;
};

} // namespace Corvane::EngineCore
