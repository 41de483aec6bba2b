// The process-wide tables for gradient noise. The kernel fills them at start-up; after that any thread may read them.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"

namespace Corvane::EngineCore {

struct NoiseTables {
    static constexpr int32_t kPeriod = 4096;
    // The period repeats, so that the sum of two indices needs no wrapping.
    static constexpr int32_t kSize = 2 * kPeriod + 2;

    int32_t permutation[kSize] = {};
    float gradients1[kSize] = {};
    Vector2 gradients2[kSize];
    Vector3 gradients3[kSize];
};

// Reseeds the C library's generator, from which the tables are drawn.
bool InitNoiseTables();
const NoiseTables& GetNoiseTables();

} // namespace Corvane::EngineCore
