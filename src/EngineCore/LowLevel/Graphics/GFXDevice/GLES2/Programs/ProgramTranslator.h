// Rewrites the subset of ARB vertex and fragment assembly that the program library uses as GLSL ES, one statement
// per instruction. Nothing is validated, and inputs are matched by name: their bindings are dropped.
//
// Unlike in real assembly, a write mask takes the first components of the result, so "MOV a.w, b" stores b.x.
// There are two extra instructions: "NRM d, a" normalises, and "DSC a, b" discards the fragment when a <= b.
#pragma once

#include <string>
#include <string_view>

namespace Corvane::EngineCore {

std::string TranslateARBProgramToGLSL(std::string_view assembly);

} // namespace Corvane::EngineCore
