// Turns GLSL ES text into GL objects. Failures are logged as warnings and leave nothing behind.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/LinkedProgram.h"

#include <optional>
#include <string>

namespace Corvane::EngineCore {

// Each gives the shader's name, or 0.
uint32_t CompileVertexShader(const std::string& source);
uint32_t CompileFragmentShader(const std::string& source);

// Binds the attributes to their fixed locations and finds every uniform.
std::optional<LinkedProgram> LinkShaders(uint32_t vertexShader, uint32_t fragmentShader);

// Writes "Shaders/GF_0x00000101.txt", for instance, under the home directory. A dump that cannot be written is lost.
void DumpProgramSource(uint32_t id, const std::string& source, bool special, bool fragment);

} // namespace Corvane::EngineCore
