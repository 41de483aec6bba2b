// The records of the program cache. Their addresses hold until the cache is emptied.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramInputs.h"

#include <array>

namespace Corvane::EngineCore {

struct VertexProgram {
    uint32_t name = 0;        // GL shader
    uint16_t matrixCount = 0; // size of the skinning palette
};

struct FragmentProgram {
    uint32_t name = 0; // GL shader
};

// A location below 0 means that the program has no such uniform.
struct LinkedProgram {
    uint32_t name = 0; // GL program
    std::array<int32_t, size_t(VertexUniform::Count)> vertexLocations{};
    std::array<int32_t, size_t(FragmentUniform::Count)> fragmentLocations{};
    std::array<int32_t, kProgramSamplerCount> samplerLocations{};

    int32_t Location(VertexUniform id) const { return vertexLocations[size_t(id)]; }
    int32_t Location(FragmentUniform id) const { return fragmentLocations[size_t(id)]; }
};

} // namespace Corvane::EngineCore
