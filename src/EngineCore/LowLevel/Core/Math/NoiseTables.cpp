#include "EngineCore/LowLevel/Core/Math/NoiseTables.h"

#include <cstdlib>
#include <utility>

namespace Corvane::EngineCore {

namespace {

constexpr int32_t kPeriod = NoiseTables::kPeriod;

NoiseTables tables;

float RandomComponent()
{
    return static_cast<float>(std::rand() % (2 * kPeriod) - kPeriod) / kPeriod;
}

} // namespace

bool InitNoiseTables()
{
    std::srand(0);
    for (int32_t i = 0; i < kPeriod; ++i) {
        tables.permutation[i] = i;
        tables.gradients1[i] = RandomComponent();
        // Braces draw from left to right; parentheses would leave the order open.
        tables.gradients2[i] = Vector2{RandomComponent(), RandomComponent()}.Normalized();
        tables.gradients3[i] = Vector3{RandomComponent(), RandomComponent(), RandomComponent()}.Normalized();
    }
    for (int32_t i = 0; i < kPeriod; ++i)
        std::swap(tables.permutation[i], tables.permutation[std::rand() % kPeriod]);

    for (int32_t i = kPeriod; i < NoiseTables::kSize; ++i) {
        tables.permutation[i] = tables.permutation[i - kPeriod];
        tables.gradients1[i] = tables.gradients1[i - kPeriod];
        tables.gradients2[i] = tables.gradients2[i - kPeriod];
        tables.gradients3[i] = tables.gradients3[i - kPeriod];
    }
    return true;
}

const NoiseTables& GetNoiseTables()
{
    return tables;
}

} // namespace Corvane::EngineCore
