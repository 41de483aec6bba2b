#include "EngineCore/LowLevel/Core/Math/FFT.h"
#include "EngineCore/LowLevel/Core/Math/FFTransform.h"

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

TEST(FFTSampleIterTest, ReadsEitherSideOfStereoAndBytesAsSigned)
{
    const int16_t stereo[] = {1, -2, 3, -4};
    FFTSampleIter samples;
    ASSERT_TRUE(samples.SetSampleWorkSet(reinterpret_cast<const char*>(stereo), sizeof stereo, 2, true));
    EXPECT_EQ(samples.Count(), 2u);
    EXPECT_EQ(samples.GetSample(), 1);
    EXPECT_EQ(samples.GetSample(), 3);
    EXPECT_EQ(samples.GetSample(), -1) << "past the end";
    ASSERT_TRUE(samples.SetSampleWorkSet(reinterpret_cast<const char*>(stereo), sizeof stereo, 2, true));
    samples.SetSelector(FFTSampleIter::kSecondSide);
    EXPECT_EQ(samples.GetSample(), -2);
    EXPECT_EQ(samples.GetSample(), -4);

    const char bytes[] = {0x7F, char(0x80), 5};
    ASSERT_TRUE(samples.SetSampleWorkSet(bytes, sizeof bytes, 1, false));
    EXPECT_EQ(samples.Count(), 3u);
    EXPECT_EQ(samples.GetSample(), 127);
    EXPECT_EQ(samples.GetSample(), -128);
    EXPECT_FALSE(samples.SetSampleWorkSet(nullptr, 4, 2, false) || samples.SetSampleWorkSet(bytes, 3, 0, false));
}

TEST(FFTransformTest, GivesTwiceTheRealPartOverTheCountAndRefusesWhatItCannotHold)
{
    std::vector<int16_t> cosine(64);
    for (size_t i = 0; i < cosine.size(); ++i)
        cosine[i] = int16_t(std::lround(300 * std::cos(2 * std::numbers::pi * 5 * double(i) / 64)));
    FFTransform transform;
    ASSERT_TRUE(transform.Init(11025, 64));
    FFTSampleIter samples;
    ASSERT_TRUE(samples.SetSampleWorkSet(reinterpret_cast<const char*>(cosine.data()), 128, 2, false));
    ASSERT_TRUE(transform.Transform(samples));
    ASSERT_EQ(transform.GetOutput().size(), 32u);
    for (size_t k = 0; k < 32; ++k)
        EXPECT_NEAR(transform.GetOutput()[k], k == 5 ? 300 : 0, 0.5) << k;

    const std::vector<int16_t> more(128, 1);
    ASSERT_TRUE(samples.SetSampleWorkSet(reinterpret_cast<const char*>(more.data()), 256, 2, false));
    EXPECT_FALSE(transform.Transform(samples)) << "above the capacity";
    ASSERT_TRUE(samples.SetSampleWorkSet(reinterpret_cast<const char*>(more.data()), 96, 2, false));
    EXPECT_FALSE(transform.Transform(samples)) << "no power of two";
    EXPECT_NEAR(transform.GetOutput()[5], 300, 0.5);
}

} // namespace
} // namespace Corvane::EngineCore
