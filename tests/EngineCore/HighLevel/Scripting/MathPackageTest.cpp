#include "ScriptFixture.h"

#include <sstream>

namespace Corvane::Testing {
namespace {

class MathPackage : public ScriptFixture {
protected:
    void ExpectNear(std::initializer_list<std::pair<std::string, std::vector<double>>> cases)
    {
        for (const auto& [expression, expected] : cases) {
            std::vector<double> numbers;
            std::istringstream results(Evaluate(expression));
            for (std::string result; std::getline(results, result, ',');)
                numbers.push_back(std::stod(result));
            EXPECT_THAT(numbers, testing::Pointwise(testing::DoubleNear(1e-4), expected)) << expression;
        }
    }
};

TEST_F(MathPackage, ScalarsAndCurves)
{
    ExpectNear({
        {"math.sin(30), math.cos(60), math.tan(45)", {0.5, 0.5, 1}},
        {"math.asin(0.5), math.acos(0.5), math.atan(1), math.atan2(1, -1)", {30, 60, 45, 135}},
        {"math.clamp(5, 0, 3), math.clamp(1, 4, 2), math.min(1, 2), math.max(1, 2)", {3, 4, 1, 2}},
        {"math.interpolate(10, 20, 0.25), math.interpolate(10, 20, 1.5)", {12.5, 20}},
        {"math.sqrt('6.25'), math.pow(2, 10), math.log(10), math.log10(1000)", {2.5, 1024, 2.302585, 3}},
        {"math.mod(-7.5, 2), math.mod(7.5, 0.0000005)", {-1.5, 0}},
        {"math.floor(-1.5), math.ceil(-1.5), math.trunc(-3.14159, 2), math.trunc(3.9, -1)", {-2, -1, -3.14, 3}},
        {"math.evaluateBezier(1, 2, 4, 8, 0.5), math.evaluateBezier(1, 2, 4, 8, 7)", {27.0 / 8, 8}},
        {"math.evaluateCatmullRom(1, 2, 4, 8, 0.5)", {45.0 / 16}},
        {"math.evaluateBSpline(1, 2, 4, 8, 1)", {2.0 / 4 + 4 * 7.0 / 12 + 8.0 / 6}},
    });
    Expect({{"math.log(-1) < -math.kInfinity, math.kInfinity < 1 / 0", "true,true"}});
}

TEST_F(MathPackage, TiesRoundDown)
{
    ExpectNear({
        {"math.roundToNearestInteger(2.5), math.roundToNearestInteger(2.51), math.roundToNearestInteger(-2.5)",
         {2, 3, -3}},
        {"math.roundToNearestPowerOfTwo(768), math.roundToNearestPowerOfTwo(769)", {512, 1024}},
        {"math.roundToNearestPowerOfTwo(-5), math.roundToNearestPowerOfTwo(1.9)", {2, 1}},
        {"math.roundToNearestPowerOfTwo(4e9) / 65536", {65536}},
    });
}

TEST_F(MathPackage, Vectors)
{
    ExpectNear({
        {"math.vectorSubtract(1, 2, 3, 6, 5, 4)", {-5, -3, -1}},
        {"math.vectorDotProduct(1, 2, 3, 4, 5, 6), math.vectorLength(2, 3, 6)", {32, 7}},
        {"math.vectorCrossProduct(1, 2, 3, 4, 5, 6)", {-3, 6, -3}},
        {"math.vectorNormalize(3, 4, 0)", {0.6, 0.8, 0}},
        {"math.vectorNormalize(0.000009, 0, 0)", {0, 0, 0}},
        {"math.vectorSetLength(3, 4, 0, 10)", {6, 8, 0}},
        {"math.vectorScale(1, 2, 3, -2)", {-2, -4, -6}},
        {"math.vectorInterpolate(10, 0, 2, 20, 2, 0, 1.5)", {25, 3, -1}},
        {"math.vectorReflect(1, -1, 0, 0, 1, 0)", {1, 1, 0}},
    });
}

TEST_F(MathPackage, RaysGiveTheFirstPointOrThreeNils)
{
    ExpectNear({
        {"math.computeRayPlaneIntersection(1, 5, 0, 0, -2, 0, 5, 0, 2, 0, -4)", {1, 2, 0}},
        {"math.computeRayPlaneIntersection(1, -5, 0, 0, 1, 0, 10, 0, 1, 0, 0)", {1, 0, 0}},
        {"math.computeRaySphereIntersection(0, 0, -10, 0, 0, 1, 20, 0, 0, 1, 3)", {0, 0, -2}},
        {"math.computeRaySphereIntersection(0, 1, 0, 0, 0, 1, 20, 0, 0, 1, 3)", {0, 1, 0}},
        {"math.computeRayAABoxIntersection(-5, 0, 0, 1, 0, 0, 10, -1, -1, -1, 1, 1, 1)", {-1, 0, 0}},
        {"math.computeRayAABoxIntersection(0.5, 0, 0, 1, 0, 0, 10, -1, -1, -1, 1, 1, 1)", {0.5, 0, 0}},
    });
    Expect({
        {"math.computeRayPlaneIntersection(0, 5, 0, 0, -1, 0, 4, 0, 1, 0, 0)", "nil,nil,nil"},
        {"math.computeRaySphereIntersection(0, 0, -10, 0, 0, -1, 20, 0, 0, 0, 1)", "nil,nil,nil"},
        {"math.computeRayAABoxIntersection(-5, 2, 0, 1, 0, 0, 10, -1, -1, -1, 1, 1, 1)", "nil,nil,nil"},
    });
}

// From the seed 1 the generator gives the powers of 16807, modulo 2^31 - 1.
TEST_F(MathPackage, ASeedRepeatsItsDraws)
{
    constexpr double kModulus = 2147483647;
    for (const std::string seed : {"1", "0", "2147483647"}) {
        Run("math.resetRandomSeed(" + seed + ")");
        ExpectNear({{"math.random(0, 100), math.random(5, 5), math.random(10, 0)",
                     {100 * 16807 / kModulus, 5, 10 - 10.0 * 16807 * 16807 / kModulus}}});
    }
}

} // namespace
} // namespace Corvane::Testing
