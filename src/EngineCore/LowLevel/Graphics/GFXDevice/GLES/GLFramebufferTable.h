// The frame-buffer objects of one kind, of which one at a time is bound in place of whatever was bound before.
// Owned by the back end; the frame buffers that are left go with it.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXBackend.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"

namespace Corvane::EngineCore {

class GLFramebufferTable {
public:
    ~GLFramebufferTable();

    // A colour texture with a depth render buffer, or a depth texture alone. 0 when GL finds that incomplete.
    GLuint Create(const GFXTexture* color, const GFXTexture& depth);
    void Destroy(GLuint name);

    bool Begin(GLuint name);
    void End();

    const SurfaceSize* GetBoundSize() const { return m_bound != 0 ? &m_boundSize : nullptr; }

private:
    IntegerHashTable<SurfaceSize> m_framebuffers;
    GLuint m_bound = 0;
    GLuint m_saved = 0;
    SurfaceSize m_boundSize;
};

} // namespace Corvane::EngineCore
