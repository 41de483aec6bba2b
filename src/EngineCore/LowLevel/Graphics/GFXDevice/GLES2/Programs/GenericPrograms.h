// The sources of the programs that are named by a key. The generators write ARB assembly with the two extra
// instructions of the translator, NRM and DSC.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramKeys.h"

#include <string>

namespace Corvane::EngineCore {

std::string GenerateGenericVertexProgramARB(const ProgramLimits& limits, uint32_t key, uint16_t* paletteSize = nullptr);
std::string GenerateGenericFragmentProgramARB(uint32_t key);

// The hand-written text of a common key, or the empty text. No vertex key has one.
std::string GetGenericFragmentProgramGLSL(uint32_t key);

} // namespace Corvane::EngineCore
