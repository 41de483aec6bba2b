#include "EngineCore/LowLevel/Core/Math/Math.h"

#include <algorithm>
#include <atomic>
#include <ctime>

namespace Corvane::EngineCore::Math {

namespace {

// The "minimal standard" generator of Park and Miller. Seeded games rely on its sequence.
constexpr uint32_t kMultiplier = 16807;
constexpr uint32_t kModulus = 0x7FFFFFFF;

// Threads that draw at the same instant may get the same number, which is harmless and cheaper than preventing it.
std::atomic<uint32_t> uniformState = 1;
std::atomic<uint32_t> gaussianState = 61829450;

constexpr uint32_t XorShift(uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    return x ^ x << 5;
}

uint32_t SeedFromClock()
{
    return std::max(static_cast<uint32_t>(std::time(nullptr)) & kModulus, 1u);
}

} // namespace

bool Init()
{
    return Init(SeedFromClock());
}

bool Init(uint32_t seed)
{
    SetRandomSeed(seed);
    gaussianState.store(std::max(seed & kModulus, 1u), std::memory_order_relaxed);

    // Seeds a few seconds apart begin with similar numbers.
    constexpr int kWarmUpDraws = 8;
    for (int i = 0; i < kWarmUpDraws; ++i)
        Rand01();
    return true;
}

void SetRandomSeed(uint32_t seed)
{
    uniformState.store(std::max(seed % kModulus, 1u), std::memory_order_relaxed);
}

int32_t Rand()
{
    const uint64_t state = uniformState.load(std::memory_order_relaxed);
    const auto next = static_cast<uint32_t>(state * kMultiplier % kModulus);
    uniformState.store(next, std::memory_order_relaxed);
    return static_cast<int32_t>(next);
}

float Rand01()
{
    // The highest draws round up to 2^31 as floats.
    constexpr float kLargestBelowOne = 1.0f - 0x1p-24f;
    return std::min(static_cast<float>(Rand()) * 0x1p-31f, kLargestBelowOne);
}

float Rand(float from, float to)
{
    return IsNearZero(to - from) ? from : Lerp(from, to, Rand01());
}

float RandGaussian(float mean, float spread)
{
    // Three values from [-1, 1) add up to a bell with a standard deviation of 1.
    uint32_t state = gaussianState.load(std::memory_order_relaxed);
    double sum = 0.0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t next = XorShift(state);
        sum += static_cast<int32_t>(state + next) * (1.0 / kModulus);
        state = next;
    }
    gaussianState.store(state, std::memory_order_relaxed);
    return mean + spread * (1.0f / 3.0f) * static_cast<float>(sum);
}

} // namespace Corvane::EngineCore::Math
