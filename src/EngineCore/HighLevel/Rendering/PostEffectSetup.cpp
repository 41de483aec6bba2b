#include "EngineCore/HighLevel/Rendering/PostEffectSetup.h"

#include "EngineCore/HighLevel/Rendering/ScenePass.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXPostEffects.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kMaxBloomThreshold = 0.999999f;
constexpr float kMinFocusDepth = 0.01f; // beyond the near plane

constexpr bool IsOn(float strength)
{
    return strength > Math::kEpsilon;
}

} // namespace

void SetupPostEffects(GFXPostEffects& effects, const ScenePass& pass)
{
    using Effect = PostEffect;
    using enum PostEffectParameter;

    // An effect's parameters have consecutive numbers.
    const auto setup = [&](Effect effect, bool on, PostEffectParameter first, std::initializer_list<float> values) {
        effects.SetPostEffectEnabled(effect, on);
        for (uint8_t index = ToUnderlying(first); float value : values)
            effects.SetPostEffectParameter(PostEffectParameter(index++), value);
    };
    const auto setupFilter = [&](Effect effect, PostEffectParameter first,
                                 const SceneEnvironment::ColorFilter& filter) {
        setup(effect, IsOn(filter.factor), first, {filter.factor, filter.red, filter.green, filter.blue});
    };

    const SceneEnvironment& scene = pass.scene.GetEnvironment();
    const SceneEnvironment::Bloom& bloom = scene.bloom;
    setup(Effect::Bloom, IsOn(bloom.intensity) && bloom.threshold < kMaxBloomThreshold, BloomIntensity,
          {bloom.intensity, bloom.threshold, bloom.level, bloom.coloring, bloom.motionBlurFactor});
    setupFilter(Effect::ColorLevels, LevelsFactor, scene.colorLevels);
    setupFilter(Effect::ColorSaturation, SaturationFactor, scene.colorSaturation);
    setupFilter(Effect::Monochrome, MonochromeFactor, scene.monochrome);
    setup(Effect::Contrast, IsOn(std::fabs(scene.colorContrast)), Contrast, {scene.colorContrast});

    const ObjectCameraAttributes::PostEffects& camera = pass.view.GetPostEffects();
    setup(Effect::MotionBlur, IsOn(camera.motionBlurFactor), MotionBlurFactor, {camera.motionBlurFactor});
    setup(Effect::Distortion, IsOn(camera.distortionFactor), DistortionFactor,
          {camera.distortionFactor, camera.distortionAmplitude, camera.distortionFrequency, camera.distortionTiling});
    setup(Effect::VelocityBlur, IsOn(camera.velocityBlurFactor), VelocityBlurFactor, {camera.velocityBlurFactor});
    effects.SetViewProjection(pass.view.GetViewProjectionMatrix());

    const float zNear = pass.view.GetLens().minViewDistance;
    const float zFar = pass.view.GetLens().maxViewDistance;
    const auto toFraction = [&](float depth) {
        return Math::DivideOrZero(std::max(depth, zNear + kMinFocusDepth) - zNear, zFar - zNear);
    };
    const bool blursSomething =
        IsOn(camera.depthBlurFocusRangeMin - zNear) || IsOn(zFar - camera.depthBlurFocusRangeMax);
    setup(Effect::DepthBlur, IsOn(camera.depthBlurFactor) && blursSomething, DepthBlurFactor,
          {camera.depthBlurFactor, toFraction(camera.depthBlurFocusRangeMin), toFraction(camera.depthBlurFocusRangeMax),
           zNear, zFar});

    effects.PrepareDirectRendering();
}

} // namespace Corvane::EngineCore
