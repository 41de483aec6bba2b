#include "EngineCore/LowLevel/Core/Math/IFFTransform.h"

#include <gtest/gtest.h>

#include <complex>

namespace Corvane::EngineCore {
namespace {

TEST(IFFTransformTest, EqualsTheDirectSum)
{
    constexpr int kSize = 16;
    std::vector<Vector2> input;
    for (int i = 0; i < kSize * kSize; ++i)
        input.emplace_back(std::sin(float(i * i)), std::cos(float(7 * i)));
    IFFTransform transform;
    EXPECT_FALSE(transform.Init(100) || transform.Compute());
    ASSERT_TRUE(transform.Init(kSize) && transform.SetInput(input.data()) && transform.Compute());

    for (int out = 0; out < kSize * kSize; ++out) {
        const int x = out / kSize, y = out % kSize;
        std::complex<double> sum;
        for (int in = 0; in < kSize * kSize; ++in) {
            const double angle = 2 * std::numbers::pi * (in / kSize * x + in % kSize * y) / kSize;
            sum += std::complex<double>(input[in].x, input[in].y) * std::polar(1.0, angle);
        }
        ASSERT_NEAR(transform.GetOutput()[out], (x + y) % 2 ? sum.real() : -sum.real(), 1e-3) << out;
    }
}

TEST(IFFTransformTest, TheAutomaticScaleOnlyGrows)
{
    Vector2 input;
    IFFTransform transform;
    ASSERT_TRUE(transform.Init(1) && transform.SetInput(&input));
    for (const auto& [value, amplitude, expected] : {std::array{4.f, 0.f, 1.f}, {30.f, 2.f, 1.f}, {2.f, 0.f, 0.75f}}) {
        input.x = -value;
        ASSERT_TRUE(transform.Compute() && transform.Normalize(amplitude));
        EXPECT_NEAR(transform.GetOutput()[0], expected, 1e-5);
    }
}

} // namespace
} // namespace Corvane::EngineCore
