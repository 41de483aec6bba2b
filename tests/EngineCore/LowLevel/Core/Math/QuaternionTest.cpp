#include "EngineCore/LowLevel/Core/Math/Quaternion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace Corvane::EngineCore {
namespace {

// The Hamilton product r a, one component after the other, as the formula reads.
Quaternion Product(const Quaternion& a, const Quaternion& r)
{
    return {a.x * r.w + a.w * r.x + a.z * r.y - a.y * r.z, a.y * r.w + a.w * r.y + a.x * r.z - a.z * r.x,
            a.z * r.w + a.w * r.z + a.y * r.x - a.x * r.y, a.w * r.w - a.x * r.x - a.y * r.y - a.z * r.z};
}

// Equal bits, or NaN in both: which of two NaNs a sum passes on is the compiler's choice in either form.
void ExpectSameBits(const Quaternion& actual, const Quaternion& expected)
{
    const float got[] = {actual.x, actual.y, actual.z, actual.w};
    const float want[] = {expected.x, expected.y, expected.z, expected.w};
    for (int i = 0; i < 4; ++i) {
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "component " << i;
        else
            EXPECT_EQ(std::bit_cast<uint32_t>(got[i]), std::bit_cast<uint32_t>(want[i])) << "component " << i;
    }
}

// Stored rotations and every script's turns go through the product: it must give the formula's result to the bit.
TEST(Quaternion, AProductGivesTheBitsOfItsFormula)
{
    std::mt19937 random(27);
    std::uniform_real_distribution<float> value(-2, 2);
    for (int i = 0; i < 5000; ++i) {
        const Quaternion a(value(random), value(random), value(random), value(random));
        const Quaternion b(value(random), value(random), value(random), value(random));
        ExpectSameBits(a * b, Product(a, b));
        if (testing::Test::HasFailure())
            FAIL() << "at " << i;
    }

    // Signed zeros, as the turn of a zero angle has them, and values at the ends of the range.
    constexpr float inf = std::numeric_limits<float>::infinity();
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float tiny = std::numeric_limits<float>::denorm_min();
    const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 0.5f, tiny, -tiny, 3e38f, inf, -inf, nan};
    for (const float p : specials) {
        for (const float q : specials) {
            const Quaternion a(p, -0.0f, q, 1.0f), b(-0.0f, q, 0.0f, p);
            ExpectSameBits(a * b, Product(a, b));
            ExpectSameBits(b * a, Product(b, a));
            ExpectSameBits(Quaternion(q, p, -q, p) * Quaternion(p, 0.0f, -p, q),
                           Product({q, p, -q, p}, {p, 0.0f, -p, q}));
        }
    }
    Quaternion turned(0.1f, 0.2f, 0.3f, 0.9f);
    turned *= Quaternion(-0.0f, 0.6f, -0.0f, 0.8f);
    ExpectSameBits(turned, Product({0.1f, 0.2f, 0.3f, 0.9f}, {-0.0f, 0.6f, -0.0f, 0.8f}));
}

} // namespace
} // namespace Corvane::EngineCore
