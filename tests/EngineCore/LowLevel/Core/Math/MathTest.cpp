#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Core/Math/Fixed32.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/NoiseTables.h"
#include "EngineCore/LowLevel/Core/Math/WaveFunction.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace Corvane::EngineCore {
namespace {

TEST(Random, FollowsTheMinimalStandardSequence)
{
    Math::SetRandomSeed(1);
    EXPECT_EQ(Math::Rand(5.0f, 5.0000005f), 5.0f); // draws nothing
    for (int i = 1; i < 10'000; ++i)
        Math::Rand();
    EXPECT_EQ(Math::Rand(), 1043618065);
}

TEST(Random, EverySeedStartsASequenceInRange)
{
    for (const uint32_t seedOfOne : {0u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFFu}) {
        Math::SetRandomSeed(seedOfOne);
        EXPECT_EQ(Math::Rand(), 16807) << seedOfOne;
    }
}

TEST(Random, TheHighestDrawStaysBelowOne)
{
    constexpr uint32_t kBeforeHighest = 739806647;
    Math::SetRandomSeed(kBeforeHighest);
    ASSERT_EQ(Math::Rand(), 0x7FFFFFFE);
    Math::SetRandomSeed(kBeforeHighest);
    EXPECT_EQ(Math::Rand01(), std::nextafter(1.0f, 0.0f));
}

TEST(Random, GaussianSpreadIsThreeDeviationsAndLeavesTheUniformSequenceAlone)
{
    constexpr int kDraws = 100'000;
    Math::SetRandomSeed(1);
    double sum = 0, squares = 0;
    for (int i = 0; i < kDraws; ++i) {
        const double offset = Math::RandGaussian(10, 6) - 10;
        sum += offset;
        squares += offset * offset;
    }
    EXPECT_NEAR(sum / kDraws, 0, 0.05);
    EXPECT_NEAR(std::sqrt(squares / kDraws), 2, 0.05);
    EXPECT_EQ(Math::Rand(), 16807);
}

TEST(Noise, TablesHoldARepeatedShuffleAndUnitGradients)
{
    ASSERT_TRUE(InitNoiseTables());
    const NoiseTables& tables = GetNoiseTables();
    EXPECT_EQ(std::set(tables.permutation, tables.permutation + 4096).size(), 4096u);
    EXPECT_FALSE(std::is_sorted(tables.permutation, tables.permutation + 4096));
    for (int i = 0; i < NoiseTables::kSize; ++i) {
        ASSERT_EQ(tables.permutation[i], tables.permutation[i % 4096]);
        ASSERT_EQ(tables.gradients1[i], tables.gradients1[i % 4096]);
        ASSERT_NEAR(tables.gradients2[i].Length(), 1, 1e-5);
        ASSERT_NEAR(tables.gradients3[i].Length(), 1, 1e-5);
    }
}

TEST(Scalars, HalvesRoundDownAndTruncationGoesTowardsZero)
{
    EXPECT_EQ(Math::Round(2.5f), 2);
    EXPECT_EQ(Math::Round(-2.5f), -3);
    EXPECT_FLOAT_EQ(Math::Round(1.267f, 2), 1.27f);
    EXPECT_FLOAT_EQ(Math::Trunc(-1.267f, 2), -1.26f);
}

TEST(Scalars, NearestPowerOfTwoBreaksTiesAsAsked)
{
    const uint32_t cases[][3] = {{0, 2, 2}, {1, 1, 1}, {3, 2, 4},    {5, 4, 4},
                                 {6, 4, 8}, {7, 8, 8}, {64, 64, 64}, {0xFFFFFFFF, 1u << 31, 1u << 31}};
    for (const auto& [value, down, up] : cases) {
        EXPECT_EQ(Math::GetNearestPowerOf2(value, false), down) << value;
        EXPECT_EQ(Math::GetNearestPowerOf2(value, true), up) << value;
    }
}

TEST(Scalars, FastSineOfAWrappedAngleFollowsTheSine)
{
    for (float angle = -20; angle < 20; angle += 0.1f)
        ASSERT_NEAR(Math::FastSin(Math::WrapBetweenMinusPiAndPi(angle)), std::sin(angle), 0.0012) << angle;
}

TEST(Scalars, CurvesWeighTheirFourValuesAndClampTheParameter)
{
    EXPECT_FLOAT_EQ(Math::InterpolateBezier(1, 10, 100, 1000, 0.5f), (1 + 30 + 300 + 1000) / 8.0f);
    EXPECT_FLOAT_EQ(Math::InterpolateCatmullRom(1, 10, 100, 1000, 0.5f), (-1 + 90 + 900 - 1000) / 16.0f);
    EXPECT_FLOAT_EQ(Math::InterpolateBSplineStart(1, 10, 100, 1000, 0.5f), (12 + 570 + 2500 + 2000) / 96.0f);
    EXPECT_EQ(Math::InterpolateBezier(1, 10, 100, 1000, 2), 1000);
    EXPECT_EQ(Math::InterpolateCatmullRom(1, 10, 100, 1000, -1), 10);
    EXPECT_EQ(Math::InterpolateBSplineStart(1, 10, 100, 1000, -1), 1);
}

TEST(Fixed32, ProductsAndQuotientsRoundTowardsZero)
{
    const auto fixed = fixed32::FromFloat;
    EXPECT_EQ(fixed(-1.5f) * fixed(200.25f), fixed(-300.375f));
    EXPECT_EQ(fixed32{-1} * fixed(0.5f), fixed32{0});
    EXPECT_EQ(fixed(-1) / fixed(3), fixed32{-0x5555});
    EXPECT_EQ(fixed(-700) / fixed(-400), fixed(1.75f));
    EXPECT_EQ(fixed(1) / fixed(0), fixed(1e9f));
}

TEST(Color, PacksRedHighestAndSaturates)
{
    EXPECT_EQ(GFXColor(1.0f, 0.5f, -1.0f, 200.0f).rgba, 0xFF7F00FFu);
    GFXColor color(0x11223344);
    color.SetGF(1.0f);
    color.SetAF(NAN);
    EXPECT_EQ(color.rgba, 0x11FF3300u);
    color.SetR5G6B5(0b11111'100001'00011);
    EXPECT_EQ(color.rgba, 0xF88418FFu);

    EXPECT_EQ((GFXColor(0xF0100080) + GFXColor(0x20200180)).rgba, 0xFF3001FFu);
    EXPECT_EQ((GFXColor(0xFF80FF40) * GFXColor(0xFF8000FF)).rgba, 0xFF400040u);
    EXPECT_EQ((GFXColor(0x90400110) * 2.0f).rgba, 0xFF800220u);
    EXPECT_EQ((GFXColor(0x90400110) / 2.0f).rgba, 0x48200008u);
}

TEST(Color, FadesBothWaysAndReachesTheTarget)
{
    const auto fade = [](float factor) { return GFXColor(0x00FF1010).FadeToColor(GFXColor(0xFF001020), factor).rgba; };
    EXPECT_EQ(fade(-1), 0x00FF1010u);
    EXPECT_EQ(fade(0.5f), 0x7F801017u);
    EXPECT_EQ(fade(0.9999995f), 0xFF001020u);
}

TEST(Wave, ScalesTheShapeOfItsType)
{
    using enum WaveType;
    const struct {
        WaveType type;
        float fraction, shape;
    } cases[] = {
        {Constant, 0.3f, 1},      {Sinus, 0.75f, -1},          {Triangle, 0.125f, -0.5f},
        {Triangle, 0.625f, 0.5f}, {Square, 0.75f, -1},         {Square, -0.75f, 1},
        {Sawtooth, 3.25f, 0.25f}, {SawtoothInv, 0.25f, 0.75f}, {SinusNoise, 0.125f, std::sqrt(0.5f)},
        {WaveType(7), 0.3f, 0},
    };
    for (const auto& [type, fraction, shape] : cases) {
        const WaveFunction wave = {.type = type, .base = 10, .amplitude = 2, .phase = 0.5f, .frequency = 4};
        EXPECT_NEAR(wave.Evaluate((fraction - 0.5f) / 4), 10 + 2 * shape, 1e-5) << int(type);
    }
}

} // namespace
} // namespace Corvane::EngineCore
