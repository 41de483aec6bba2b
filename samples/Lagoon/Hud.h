// What the lagoon's HUD is drawn with.
#pragma once

#include "authoring/Workshop.h"

namespace Corvane::Lagoon {

using namespace Authoring;

// The font "Sans", from the system's DejaVu outlines.
void MakeHudFont(const std::filesystem::path& folder);

// The template "Helm": a slider for the boat's speed, and a small movie of the lighthouse's lamp turning, hidden until
// a script shows it.
void MakeHelm(const std::filesystem::path& folder);

} // namespace Corvane::Lagoon
