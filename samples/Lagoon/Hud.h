// What the lagoon's HUD is drawn with.
#pragma once

#include "authoring/Workshop.h"

namespace Corvane::Lagoon {

using namespace Authoring;

// The font "Sans", from the system's DejaVu outlines.
void MakeHudFont(Workshop& workshop);

} // namespace Corvane::Lagoon
