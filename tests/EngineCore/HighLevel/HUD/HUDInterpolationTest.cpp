#include "EngineCore/HighLevel/HUD/HUDInterpolation.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

// The curves as written down, in 32-bit floats.
float ModelEasing(int interpolator, float x)
{
    if (interpolator >= 8 && interpolator <= 13) {
        const float k = float(10 * (interpolator - 7));
        float wave = (cosf(k * x) + sinf(k * x)) * powf(10.0f, -5.0f * x);
        wave = wave < -1.0f ? -1.0f : wave > 1.0f ? 1.0f : wave;
        return 1.0f - wave;
    }
    switch (interpolator) {
    case 1: return x;
    case 2: return x * x;
    case 3: return x * x * x;
    case 4: return (x * x) * (x * x);
    case 5: return sqrtf(x);
    case 6: return powf(x, 1.0f / 3.0f);
    case 7: return powf(x, 0.25f);
    default: return 0.0f;
    }
}

float ModelFactor(int interpolator, float from, float to, float duration)
{
    const float inverse = std::fabs(duration) < 1e-6f ? 0.0f : 1.0f / duration;
    const float f0 = ModelEasing(interpolator, from * inverse);
    const float f1 = ModelEasing(interpolator, to * inverse);
    const float left = 1.0f - f0;
    return (f1 - f0) * (std::fabs(left) < 1e-6f ? 0.0f : 1.0f / left);
}

template <class Value>
struct Frames {
    std::vector<Value> stored; // one per frame that yielded
    int finishingFrame = -1;   // the frame that set the target and went on
};

template <class Value>
struct Property {
    Value value;
    Value Get() const { return value; }
    void Set(Value next) { value = next; }
};

template <class Value>
Frames<Value> Interpolate(Value from, Value to, HUDInterpolation curve, float step)
{
    Property<Value> property{from};
    Frames<Value> run;
    float elapsed = 0;
    for (int frame = 0; frame < 10000; ++frame) {
        if (!StepHUDInterpolation(property, to, std::equal_to<Value>(), curve, step, elapsed)) {
            EXPECT_EQ(property.value, to);
            EXPECT_EQ(elapsed, 0.0f);
            run.finishingFrame = frame;
            return run;
        }
        run.stored.push_back(property.value);
    }
    return run;
}

Frames<float> ModelFloat(float from, float to, int interpolator, float durationMs, float step)
{
    Frames<float> run;
    const float duration = durationMs * 0.001f;
    float value = from, elapsed = 0;
    for (int frame = 0;; ++frame) {
        if (!(duration > elapsed) || value == to) {
            run.finishingFrame = frame;
            return run;
        }
        const float next = elapsed + step < duration ? elapsed + step : duration;
        value = value + ModelFactor(interpolator, elapsed, next, duration) * (to - value);
        elapsed = next;
        run.stored.push_back(value);
    }
}

Frames<int> ModelByte(int from, int to, int interpolator, float durationMs, float step)
{
    Frames<int> run;
    const float duration = durationMs * 0.001f;
    int value = from;
    float elapsed = 0;
    for (int frame = 0;; ++frame) {
        if (!(duration > elapsed) || value == to) {
            run.finishingFrame = frame;
            return run;
        }
        const float next = elapsed + step < duration ? elapsed + step : duration;
        const float sum = float(value) + ModelFactor(interpolator, elapsed, next, duration) * float(to - value);
        value = sum <= 0.0f ? 0 : sum >= 255.0f ? 255 : int(sum);
        elapsed = next;
        run.stored.push_back(value);
    }
}

TEST(HUDInterpolationTest, EveryEasingAgreesWithTheFloatModelAtFixedSteps)
{
    for (int interpolator = 0; interpolator <= 14; ++interpolator) {
        for (const float step : {1.0f / 60.0f, 0.1f, 0.3f}) {
            SCOPED_TRACE(testing::Message() << "interpolator " << interpolator << ", step " << step);
            const Frames<float> model = ModelFloat(-0.8f, 0.6f, interpolator, 750, step);
            const Frames<float> run = Interpolate(-0.8f, 0.6f, {uint8_t(interpolator), 750}, step);
            EXPECT_EQ(run.finishingFrame, model.finishingFrame);
            ASSERT_EQ(run.stored.size(), model.stored.size());
            for (size_t frame = 0; frame < run.stored.size(); ++frame)
                EXPECT_EQ(std::bit_cast<uint32_t>(run.stored[frame]), std::bit_cast<uint32_t>(model.stored[frame]))
                    << "frame " << frame;
        }
    }
}

TEST(HUDInterpolationTest, FinishesOneFrameAfterTheDurationHasPassed)
{
    const Frames<float> linear = Interpolate(-1.0f, 1.0f, {1, 1000}, 0.25f);
    EXPECT_THAT(linear.stored, testing::ElementsAre(-0.5f, 0.0f, 0.5f, 1.0f));
    // The last step already lands on the target, which then equals it: the fifth frame goes on at once.
    EXPECT_EQ(linear.finishingFrame, 4);

    const Frames<float> flat = Interpolate(0.25f, 0.75f, {14, 1000}, 0.25f);
    EXPECT_THAT(flat.stored, testing::Each(0.25f));
    EXPECT_EQ(flat.finishingFrame, 4);

    EXPECT_EQ(Interpolate(0.25f, 0.75f, {2, 0}, 0.25f).finishingFrame, 0);
    // A property at its target ends the command at once, however long it is.
    EXPECT_EQ(Interpolate(0.5f, 0.5f, {1, 100000}, 0.25f).finishingFrame, 0);
}

TEST(HUDInterpolationTest, TruncatesBytesAndHoldsSpringsWithinTheirRange)
{
    EXPECT_EQ(Interpolate(uint8_t(100), uint8_t(255), {1, 1000}, 0.1f).stored.front(), 115);

    bool reachedZero = false;
    for (int interpolator = 8; interpolator <= 13; ++interpolator) {
        SCOPED_TRACE(interpolator);
        const Frames<uint8_t> up = Interpolate(uint8_t(0), uint8_t(255), {uint8_t(interpolator), 1000}, 1.0f / 60.0f);
        const Frames<int> model = ModelByte(0, 255, interpolator, 1000, 1.0f / 60.0f);
        EXPECT_THAT(std::vector<int>(up.stored.begin(), up.stored.end()), testing::ElementsAreArray(model.stored));
        EXPECT_EQ(up.finishingFrame, model.finishingFrame);

        // A fade down overshoots below 0; it stays at 0 rather than wrapping to a bright value.
        const Frames<uint8_t> down = Interpolate(uint8_t(250), uint8_t(3), {uint8_t(interpolator), 1000}, 1.0f / 60.0f);
        EXPECT_THAT(down.stored, testing::Each(testing::Le(250)));
        reachedZero |= std::ranges::count(down.stored, 0) > 0;
    }
    EXPECT_TRUE(reachedZero);

    const GFXColor from(0x00FF8040), to(0xFF00002C);
    const GFXColor step = StepHUDValue(from, to, 0.5f);
    EXPECT_EQ(step.rgba, GFXColor::FromBytes(127, 127, 64, 54).rgba);
}

TEST(HUDInterpolationTest, SpringsOvershootTheTarget)
{
    bool overshot = false;
    for (float x = 0; x < 1; x += 0.01f)
        overshot |= EvaluateHUDEasing(uint8_t(HUDInterpolator::Spring3), x) > 1.0f;
    EXPECT_TRUE(overshot);
    EXPECT_NEAR(EvaluateHUDEasing(uint8_t(HUDInterpolator::Spring6), 1.0f), 1.0f, 0.000015f);
}

} // namespace
} // namespace Corvane::Testing
