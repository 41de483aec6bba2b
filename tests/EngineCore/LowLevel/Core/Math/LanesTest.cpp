#include "EngineCore/LowLevel/Core/Math/Lanes.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace Corvane::EngineCore {
namespace {

bool SameBits(const Box& a, const Box& b)
{
    return std::memcmp(&a, &b, sizeof(Box)) == 0;
}

// The lanes must give what the scalar steps give, to the bit, or bounds would change with the code that made them.
TEST(LanesTest, TransformBoxGivesTheScalarBoundsBitForBit)
{
    std::mt19937 random(27);
    std::uniform_real_distribution<float> value(-50, 50);
    for (int i = 0; i < 2000; ++i) {
        Matrix44 matrix;
        matrix.Set({value(random), value(random), value(random)},
                   Quaternion::FromEulerAngles(value(random), value(random), value(random)),
                   {value(random) / 10, value(random) / 10, value(random) / 10},
                   {value(random) / 50, value(random) / 50, value(random) / 50});
        const Vector3 a(value(random), value(random), value(random)), b(value(random), value(random), value(random));
        const Box box{Vector3::Min(a, b), Vector3::Max(a, b)};
        ASSERT_TRUE(SameBits(Lanes::TransformBox(matrix, box), matrix.TransformBox(box))) << i;
    }

    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    Matrix44 scaled;
    scaled.Set({1, 2, 3}, Quaternion::FromEulerAngles(0.3f, 0.2f, 0.1f), {2, 2, 2});
    for (const Box& box : {Box{{-1, -1, -1}, {1, 1, 1}}, Box{{nan, 0, 0}, {1, 1, 1}}, Box{{-inf, 0, 0}, {1, 1, 1}},
                           Box{{1, 1, 1}, {-1, -1, -1}}, Box{{-1e-40f, 0, 0}, {1e-40f, 0, 0}}})
        EXPECT_TRUE(SameBits(Lanes::TransformBox(scaled, box), scaled.TransformBox(box)));
}

} // namespace
} // namespace Corvane::EngineCore
