// What the lagoon sounds like: waves on the shore, the buoys' bell and a tune, all made here from sines and noise.
#pragma once

#include "authoring/Workshop.h"

namespace Corvane::Lagoon {

using namespace Authoring;

// The banks "Shore", whose sound 0 is the waves, and "Buoy", whose sound 0 is the bell.
void MakeSoundBanks(Workshop& workshop);
// Loops without a seam.
Ref<SNDMusic> MakeTune(Workshop& workshop);

} // namespace Corvane::Lagoon
