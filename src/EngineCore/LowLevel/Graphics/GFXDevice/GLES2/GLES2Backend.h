// The OpenGL ES 2.0 back end: programs, their uniforms and vertex attributes.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLBackend.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/ProgramUniforms.h"

namespace Corvane::EngineCore {

class GLES2Backend final : public GLBackend {
public:
    explicit GLES2Backend(GFXDeviceCapabilities& capabilities) : GLBackend(DriverType::GLES2, capabilities) {}

    void ForgetSentStates() override;
    void ApplyStates(const GFXDeviceContext& context) override;
    bool RepeatTriangles(GFXDeviceContext& context, uint32_t indexCount, bool mirrored) override;

private:
    struct Attribute {
        Sent<bool> enabled;
        Sent<VertexStream> stream;
    };

    bool PrepareDraw(GFXDeviceContext& context) override;
    void DisableArrays() override;
    void ForgetArrays() override { m_attributes = {}; }

    ProgramUniforms* UseProgram(const LinkedProgram* program);
    void SendAttribute(size_t index, const VertexStream& stream);

    IntegerHashTable<Owned<ProgramUniforms>, MemoryTag::Shaders> m_uniforms; // by program name
    ProgramUniforms* m_current = nullptr;
    std::array<Attribute, size_t(Stream::Count)> m_attributes;
};

} // namespace Corvane::EngineCore
