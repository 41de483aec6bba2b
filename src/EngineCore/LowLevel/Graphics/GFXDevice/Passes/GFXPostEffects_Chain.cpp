#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXPostEffects.h"

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

namespace Corvane::EngineCore {

using enum PostEffectParameter;

void GFXPostEffects::PrepareDirectRendering()
{
    EndDirectRendering();
    GFXDevice* device = GetDevice();
    if (!device || !FileContext::Get().IsPlayerMode() || !device->GetCapabilities().fragmentProgramsAvailable)
        return;
    for (PostEffect earlier :
         {PostEffect::MotionBlur, PostEffect::DepthBlur, PostEffect::VelocityBlur, PostEffect::Distortion}) {
        if (IsPostEffectEnabled(earlier))
            return;
    }

    m_renderingDirectly = IsPostEffectEnabled(PostEffect::Bloom) && device->BeginOffscreenTarget(m_scene.framebuffer);
    if (m_renderingDirectly)
        device->Clear(true, true, true);
}

// Whether the scene was drawn into the colour copy.
bool GFXPostEffects::EndDirectRendering()
{
    if (!std::exchange(m_renderingDirectly, false))
        return false;
    GetDevice()->EndOffscreenTarget();
    return true;
}

void GFXPostEffects::ApplyPostEffects()
{
    static constexpr std::pair<PostEffect, void (GFXPostEffects::*)()> kChain[] = {
        {PostEffect::MotionBlur, &GFXPostEffects::ApplyMotionBlur},
        {PostEffect::DepthBlur, &GFXPostEffects::ApplyDepthBlur},
        {PostEffect::VelocityBlur, &GFXPostEffects::ApplyVelocityBlur},
        {PostEffect::Distortion, &GFXPostEffects::ApplyDistortion},
        {PostEffect::Bloom, &GFXPostEffects::ApplyBloom},
        {PostEffect::ColorLevels, &GFXPostEffects::ApplyColorLevels},
        {PostEffect::ColorSaturation, &GFXPostEffects::ApplyColorSaturation},
        {PostEffect::Contrast, &GFXPostEffects::ApplyContrast},
        {PostEffect::Monochrome, &GFXPostEffects::ApplyMonochrome},
    };

    m_colorCopyIsCurrent = EndDirectRendering();
    m_depthCopyIsCurrent = false;
    if (!GetDevice())
        return;

    m_hasMotionHistory &= IsPostEffectEnabled(PostEffect::MotionBlur);
    m_hasBloomHistory &= IsPostEffectEnabled(PostEffect::Bloom);
    for (const auto& [effect, apply] : kChain) {
        if (IsPostEffectEnabled(effect))
            (this->*apply)();
    }
}

Vector3 GFXPostEffects::GetColor(PostEffectParameter red) const
{
    const float* channels = &m_parameters[size_t(red)];
    return {channels[0], channels[1], channels[2]};
}

bool GFXPostEffects::EnsureColorCopy()
{
    m_colorCopyIsCurrent = m_colorCopyIsCurrent || m_target.CopyToTexture(m_scene.color.Get());
    return m_colorCopyIsCurrent;
}

bool GFXPostEffects::EnsureDepthCopy()
{
    m_depthCopyIsCurrent = m_depthCopyIsCurrent || m_target.CopyToTexture(m_depthCopy.Get());
    return m_depthCopyIsCurrent;
}

void GFXPostEffects::DrawPasses(auto draw)
{
    GFXScreenPasses& passes = GetDevice()->GetScreenPasses();
    if (passes.BeginPostEffect()) {
        draw(passes);
        passes.EndPostEffect();
    }
}

void GFXPostEffects::DrawOntoTarget(auto draw)
{
    DrawPasses(draw);
    m_colorCopyIsCurrent = false;
}

void GFXPostEffects::DrawInto(BlurLevel level, auto draw)
{
    if (GetDevice()->BeginRenderToTexture(m_blur[level].framebuffer)) {
        DrawPasses(draw);
        GetDevice()->EndRenderToTexture();
    }
}

void GFXPostEffects::BlurHorizontally(const GFXTexture* source, BlurLevel destination)
{
    DrawInto(destination, [&](auto& passes) { passes.DrawBlurPassHorizontal(source, PassBlend::Replace, 1); });
}

void GFXPostEffects::BlurVertically(const GFXTexture* source, BlurLevel destination)
{
    DrawInto(destination, [&](auto& passes) { passes.DrawBlurPassVertical(source, PassBlend::Replace, 1); });
}

// The copy still holds the previous frame, and is then made to hold this one for the next.
void GFXPostEffects::ApplyMotionBlur()
{
    const float factor = m_hasMotionHistory ? Get(MotionBlurFactor) : 0;
    DrawOntoTarget([&](auto& passes) { passes.DrawMotionBlurPass(GetColorCopy(), PassBlend::Mix, factor); });
    m_hasMotionHistory = EnsureColorCopy();
}

void GFXPostEffects::ApplyDepthBlur()
{
    if (!EnsureColorCopy() || !EnsureDepthCopy())
        return;
    BlurHorizontally(GetColorCopy(), Half);
    BlurVertically(GetBlurred(Half), QuarterA);
    BlurHorizontally(GetBlurred(QuarterA), QuarterB);
    BlurVertically(GetBlurred(QuarterB), QuarterA);
    BlurHorizontally(GetBlurred(QuarterA), QuarterB);

    // A factor of 1 would switch blending off, and the pass needs its alpha.
    const float factor = Get(DepthBlurFactor) * 0.999f;
    const DepthOfField lens{Get(DepthBlurNear), Get(DepthBlurFar), Get(DepthBlurFocusStart), Get(DepthBlurFocusEnd)};
    DrawOntoTarget([&](auto& passes) {
        passes.DrawDepthBlurPass(GetBlurred(QuarterB), PassBlend::Mix, factor, m_depthCopy.Get(), lens);
    });
}

void GFXPostEffects::ApplyVelocityBlur()
{
    if (!EnsureColorCopy() || !EnsureDepthCopy())
        return;
    Matrix44 inverse;
    inverse.SetInverse(m_viewProjection);
    DrawOntoTarget([&](auto& passes) {
        passes.DrawVelocityBlurPass(GetColorCopy(), PassBlend::Replace, Get(VelocityBlurFactor), m_depthCopy.Get(),
                                    m_previousViewProjection, inverse);
    });
    m_previousViewProjection = m_viewProjection;
}

void GFXPostEffects::ApplyDistortion()
{
    if (!EnsureColorCopy())
        return;
    const float strength = Get(DistortionAmplitude) * Get(DistortionFactor);
    DrawOntoTarget([&](auto& passes) {
        passes.DrawDistortionPass(GetColorCopy(), PassBlend::Replace, 1, strength, Get(DistortionFrequency),
                                  Get(DistortionTiling));
    });
}

void GFXPostEffects::ApplyBloom()
{
    if (!EnsureColorCopy())
        return;

    // The half-size buffer still holds the previous frame's glow, which makes bright things leave a trace.
    const float weight = std::exchange(m_hasBloomHistory, true) ? 1 - Get(BloomMotionFactor) : 1;
    DrawInto(Half, [&](auto& passes) {
        passes.DrawBloomBrightPass(GetColorCopy(), PassBlend::Mix, weight, Get(BloomThreshold), Get(BloomColoring));
    });
    BlurHorizontally(GetBlurred(Half), QuarterA);
    BlurVertically(GetBlurred(QuarterA), Sixteenth);
    DrawInto(Half, [&](auto& passes) {
        passes.DrawBlurPassVertical(GetBlurred(QuarterA), PassBlend::Replace, Get(BloomIntensity) / 3);
        passes.DrawBlurPassHorizontal(GetBlurred(Sixteenth), PassBlend::Add, Get(BloomIntensity) / 2);
    });
    DrawOntoTarget(
        [&](auto& passes) { passes.DrawCombinePass(GetColorCopy(), PassBlend::Replace, 1, GetBlurred(Half), 1); });
}

void GFXPostEffects::ApplyColorLevels()
{
    const Vector3 halfScale = Math::Lerp(Vector3::One(), GetColor(LevelsRed), Get(LevelsFactor)) * 0.5f;
    const GFXColor color(halfScale.x, halfScale.y, halfScale.z, 1);
    DrawOntoTarget([&](auto& passes) { passes.DrawColorScalePass(color, PassBlend::DoubleMultiply, 1); });
}

void GFXPostEffects::ApplyColorSaturation()
{
    const Vector3 added = GetColor(SaturationRed) * Get(SaturationFactor);
    const GFXColor color(added.x, added.y, added.z, 1);
    DrawOntoTarget([&](auto& passes) { passes.DrawColorScalePass(color, PassBlend::Add, 1); });
}

void GFXPostEffects::ApplyContrast()
{
    if (EnsureColorCopy())
        DrawOntoTarget(
            [&](auto& passes) { passes.DrawContrastPass(GetColorCopy(), PassBlend::Replace, Get(Contrast)); });
}

void GFXPostEffects::ApplyMonochrome()
{
    if (!EnsureColorCopy())
        return;
    DrawOntoTarget([&](auto& passes) {
        passes.DrawMonochromePass(GetColorCopy(), PassBlend::Mix, Get(MonochromeFactor), GetColor(MonochromeRed));
    });
}

} // namespace Corvane::EngineCore
