#include "PassTest.h"

#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

namespace Corvane::Testing {
namespace {

using enum PostEffectParameter;

class PostEffects : public PassTest {
protected:
    PostEffects() { effects.SetupOffscreenBuffers(true); }

    // The values go to consecutive parameters.
    void Enable(PostEffect effect, PostEffectParameter first, std::initializer_list<float> values)
    {
        effects.SetPostEffectEnabled(effect, true);
        for (size_t i = 0; i < values.size(); ++i)
            effects.SetPostEffectParameter(PostEffectParameter(size_t(first) + i), values.begin()[i]);
    }

    // A frame of one colour, or with its right half in another.
    Pixel Frame(GFXColor color, std::optional<GFXColor> right = {})
    {
        effects.PrepareDirectRendering();
        device.Clear(true, true, true, color);
        if (right && device.GetOverlay().BeginOverlay()) {
            device.GetOverlay().DrawOverlayRectangle({.min = {0, -1}, .color = *right * 0.5f + kBlack});
            device.GetOverlay().EndOverlay();
        }
        effects.ApplyPostEffects();
        return At(-0.9f, 0);
    }

    static GFXColor Bytes(uint8_t r, uint8_t g, uint8_t b) { return GFXColor::FromBytes(r, g, b); }

    GFXRenderTarget& target = *device.GetRenderTarget();
    GFXPostEffects& effects = target.GetPostEffects();
    const GFXColor scene = Bytes(200, 100, 40);
};

TEST_P(PostEffects, LevelsMultiplyAndThenSaturationAdds)
{
    Enable(PostEffect::ColorLevels, LevelsFactor, {0.5f, 0, 1, 2});
    EXPECT_THAT(Frame(scene), IsColor(Bytes(100, 100, 60)));
    Enable(PostEffect::ColorSaturation, SaturationFactor, {0.5f, 0.4f, 0, 0.8f});
    EXPECT_THAT(Frame(scene), IsColor(Bytes(151, 100, 162)));
}

TEST_P(PostEffects, AnEffectWithoutItsBuffersStaysOff)
{
    const auto allowed = [&](PostEffect effect) {
        effects.SetPostEffectEnabled(effect, true);
        return effects.IsPostEffectEnabled(effect);
    };
    target.SetSize(16, 16);
    EXPECT_EQ(allowed(PostEffect::Bloom), IsES2());
    EXPECT_FALSE(allowed(PostEffect::DepthBlur));
    EXPECT_FALSE(allowed(PostEffect::VelocityBlur));

    target.SetSize(15, 16);
    EXPECT_FALSE(allowed(PostEffect::Bloom));
    EXPECT_FALSE(allowed(PostEffect::Contrast));
    EXPECT_TRUE(allowed(PostEffect::ColorLevels));
}

CORVANE_TEST_ON_BOTH_DRIVERS(PostEffects);

using ProgramPostEffects = PostEffects;

TEST_P(ProgramPostEffects, ContrastAndThenMonochrome)
{
    Enable(PostEffect::Contrast, Contrast, {0.4f});
    EXPECT_THAT(Frame(scene), IsColor(Bytes(229, 89, 5)));
    Enable(PostEffect::Monochrome, MonochromeFactor, {0.5f, 1, 0.5f, 0}); // on a grey of 121
    EXPECT_THAT(Frame(scene), IsColor(Bytes(175, 75, 2)));
}

TEST_P(ProgramPostEffects, MotionBlurRemembersFramesOnlyWhileItIsOn)
{
    Enable(PostEffect::MotionBlur, MotionBlurFactor, {0.25f});
    EXPECT_THAT(Frame(scene), IsColor(scene));
    EXPECT_THAT(Frame(kBlack), IsColor(Bytes(50, 25, 10)));
    EXPECT_THAT(Frame(kBlack), IsColor(Bytes(12, 6, 2)));

    effects.SetPostEffectEnabled(PostEffect::MotionBlur, false);
    Frame(scene);
    effects.SetPostEffectEnabled(PostEffect::MotionBlur, true);
    EXPECT_THAT(Frame(kBlue), IsColor(kBlue));
}

TEST_P(ProgramPostEffects, LevelsAreNotLostBetweenTwoEffectsThatCopyTheFrame)
{
    Enable(PostEffect::MotionBlur, MotionBlurFactor, {0});
    Enable(PostEffect::ColorLevels, LevelsFactor, {1, 0.5f, 1, 1});
    Enable(PostEffect::Contrast, Contrast, {0});
    EXPECT_THAT(Frame(scene), IsColor(Bytes(100, 100, 40)));
}

TEST_P(ProgramPostEffects, BloomAddsAGlowOfWhatIsBright)
{
    // The two blurs weigh a third and a half of the intensity.
    Enable(PostEffect::Bloom, BloomIntensity, {0.3f, 0.25f, 0, 1, 0});
    EXPECT_THAT(Frame(scene), IsColor(Bytes(250, 125, 40)));

    Enable(PostEffect::Bloom, BloomMotionFactor, {0.8f});
    EXPECT_THAT(Frame(kBlack), IsColor(Bytes(10, 5, 0))) << "the trace of the previous glow";

    // Another effect before it makes bloom copy the frame instead of having it drawn into the copy.
    Enable(PostEffect::MotionBlur, MotionBlurFactor, {0});
    Enable(PostEffect::Bloom, BloomIntensity, {0.9f, 0.25f, 0, 0, 0});
    Frame(kBlack, kRed);
    const Pixel glow = At(-0.1f, 0);
    EXPECT_GT(glow[1], At(-0.9f, 0)[1] + 5);
    EXPECT_EQ(glow[1], glow[0]) << "without colouring";
}

TEST_P(ProgramPostEffects, DistortionMovesThePicture)
{
    // With the least tiling the wobble is about (1, 1), so the picture moves left by a tenth.
    Enable(PostEffect::Distortion, DistortionFactor, {0.5f, 0.2f, 0, 0});
    Frame(kBlue, kRed);
    EXPECT_THAT(At(-0.1f, 0), IsColor(kRed));
    EXPECT_THAT(At(-0.3f, 0), IsColor(kBlue));
}

CORVANE_TEST_WITH_PROGRAMS(ProgramPostEffects);

} // namespace
} // namespace Corvane::Testing
