// Writes the reference of the script API, in Markdown, from the packages' own rows: every function with its arguments
// and results, and every constant with its value. docs/ScriptAPI.md is this text for the engine's packages.
#pragma once

#include <span>
#include <string>

namespace Corvane::EngineCore {
class ScriptAPIPackage;
}

namespace Corvane::Authoring {

std::string WriteScriptReference(std::span<const EngineCore::ScriptAPIPackage* const> packages);

} // namespace Corvane::Authoring
