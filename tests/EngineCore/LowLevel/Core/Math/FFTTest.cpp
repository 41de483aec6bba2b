#include "EngineCore/LowLevel/Core/Math/FFT.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>
#include <vector>

namespace Corvane::EngineCore {
namespace {

TEST(FFTTest, EqualsTheDirectSumInBothDirections)
{
    for (const size_t count : {1u, 2u, 8u, 1024u}) {
        for (const auto& [direction, sign] :
             {std::pair{FFT::Direction::Forward, -1.0}, {FFT::Direction::Inverse, 1.0}}) {
            std::vector<float> real(count), imaginary(count);
            for (size_t i = 0; i < count; ++i) {
                real[i] = std::sin(float(i * i) * 0.37f) * 1000.0f;
                imaginary[i] = std::cos(float(7 * i)) * 500.0f;
            }
            const std::vector<float> inReal = real, inImaginary = imaginary;
            double size = 0; // no bin can be larger
            for (size_t i = 0; i < count; ++i)
                size += std::abs(std::complex<double>(real[i], imaginary[i]));
            ASSERT_TRUE(FFT::Transform(real, imaginary, direction));
            for (size_t k = 0; k < count; ++k) {
                std::complex<double> sum;
                for (size_t j = 0; j < count; ++j) {
                    const double angle = sign * 2 * std::numbers::pi * double(j * k % count) / double(count);
                    sum += std::complex<double>(inReal[j], inImaginary[j]) * std::polar(1.0, angle);
                }
                const double tolerance = 2e-6 * size;
                ASSERT_NEAR(real[k], sum.real(), tolerance) << count << " " << k;
                ASSERT_NEAR(imaginary[k], sum.imag(), tolerance) << count << " " << k;
            }
        }
    }
}

TEST(FFTTest, RefusesSizesThatAreNoPowerOfTwoOrDiffer)
{
    std::vector<float> a(12), b(12), c(16);
    EXPECT_FALSE(FFT::Transform(a, b, FFT::Direction::Forward));
    EXPECT_FALSE(FFT::Transform(c, b, FFT::Direction::Forward));
    EXPECT_FALSE(FFT::Transform({}, {}, FFT::Direction::Forward));
}

} // namespace
} // namespace Corvane::EngineCore
