// The island's ground: a terrain, painted chunk by chunk, with tufts of grass on it.
#pragma once

#include "authoring/Workshop.h"

namespace Corvane::Lagoon {

void LayGround(Authoring::Workshop& workshop, EngineCore::Scene& scene);

} // namespace Corvane::Lagoon
