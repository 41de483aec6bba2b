// The things that stand, float and fly in the lagoon. Each function saves what its object refers to.
#pragma once

#include "authoring/Workshop.h"

namespace Corvane::Lagoon {

using namespace Authoring;

Ref<Object> MakeLighthouse(Workshop& workshop);
Ref<Object> MakePalm(Workshop& workshop);
// Drops from where it is put until it lands on a collider.
Ref<Object> MakeCoconut(Workshop& workshop);
Ref<Object> MakeRock(Workshop& workshop);
Ref<Object> MakeCampfire(Workshop& workshop);
Ref<Object> MakeBoat(Workshop& workshop);
Ref<Object> MakeBuoy(Workshop& workshop);
Ref<Object> MakeSparks(Workshop& workshop);
Ref<Object> MakeKite(Workshop& workshop);
Ref<Object> MakeGull(Workshop& workshop);

} // namespace Corvane::Lagoon
