// A render target's chain of full-screen effects, and the off-screen buffers that they work in. Each frame the
// renderer sets the effects and their parameters, calls PrepareDirectRendering, draws the scene and calls
// ApplyPostEffects. Owned by the render target; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

#include <array>
#include <bitset>

namespace Corvane::EngineCore {

class GFXDevice;
class GFXRenderTarget;
class GFXTexture;

enum class PostEffect : uint8_t {
    Bloom = 0,
    ColorLevels = 1,
    ColorSaturation = 2,
    MotionBlur = 3,
    Monochrome = 4,
    DepthBlur = 5,
    Distortion = 7, // 6 and 8 are depth effects that have no pass
    Contrast = 9,
    VelocityBlur = 10,
    Count,
};

enum class PostEffectParameter : uint8_t {
    BloomIntensity = 0,
    BloomThreshold,
    BloomIterations, // OpenGL ES 2.0 blurs once whatever this says
    BloomColoring,
    BloomMotionFactor,
    LevelsFactor = 5,
    LevelsRed,
    LevelsGreen,
    LevelsBlue,
    SaturationFactor = 9,
    SaturationRed,
    SaturationGreen,
    SaturationBlue,
    MotionBlurFactor = 13,
    MonochromeFactor = 14,
    MonochromeRed,
    MonochromeGreen,
    MonochromeBlue,
    DepthBlurFactor = 18,
    DepthBlurFocusStart, // fractions of the way from near to far
    DepthBlurFocusEnd,
    DepthBlurNear,
    DepthBlurFar,
    DistortionFactor = 30,
    DistortionAmplitude,
    DistortionFrequency,
    DistortionTiling,
    Contrast = 41,
    VelocityBlurFactor = 44,
    Count,
};

class GFXPostEffects {
public:
    explicit GFXPostEffects(GFXRenderTarget& target);
    ~GFXPostEffects();

    // Releases the buffers and, with `create`, builds them at the target's size. False when the device cannot have
    // them or the target is too small. They must be released before the device is.
    bool SetupOffscreenBuffers(bool create);

    // An effect whose buffers are missing stays off. Levels and saturation need none.
    void SetPostEffectEnabled(PostEffect effect, bool enabled);
    bool IsPostEffectEnabled(PostEffect effect) const { return m_enabled[size_t(effect)]; }
    void SetPostEffectParameter(PostEffectParameter parameter, float value) { m_parameters[size_t(parameter)] = value; }
    void SetViewProjection(const Matrix44& viewProjection) { m_viewProjection = viewProjection; }

    // When bloom is the first effect to need a copy of the scene, has the scene drawn straight into that copy.
    void PrepareDirectRendering();
    void ApplyPostEffects();

private:
    enum BlurLevel { Half, QuarterA, QuarterB, Sixteenth, BlurLevelCount };

    struct Surface {
        Ref<GFXTexture> color;
        Ref<GFXTexture> depth; // a render buffer
        uint32_t framebuffer = 0;
    };

    GFXDevice* GetDevice() const;
    float Get(PostEffectParameter parameter) const { return m_parameters[size_t(parameter)]; }
    Vector3 GetColor(PostEffectParameter red) const;
    bool IsAllowed(PostEffect effect) const;

    void CreateBuffers(GFXDevice& device);
    void CreateBlurBuffers(GFXDevice& device);
    void ReleaseBuffers();
    bool EndDirectRendering();

    bool EnsureColorCopy();
    bool EnsureDepthCopy();
    void DrawPasses(auto draw);
    void DrawOntoTarget(auto draw);
    void DrawInto(BlurLevel level, auto draw);
    void BlurHorizontally(const GFXTexture* source, BlurLevel destination);
    void BlurVertically(const GFXTexture* source, BlurLevel destination);
    const GFXTexture* GetColorCopy() const { return m_scene.color.Get(); }
    const GFXTexture* GetBlurred(BlurLevel level) const { return m_blur[level].color.Get(); }

    void ApplyMotionBlur();
    void ApplyDepthBlur();
    void ApplyVelocityBlur();
    void ApplyDistortion();
    void ApplyBloom();
    void ApplyColorLevels();
    void ApplyColorSaturation();
    void ApplyContrast();
    void ApplyMonochrome();

    GFXRenderTarget& m_target;
    Surface m_scene; // its colour is the copy of the frame
    Ref<GFXTexture> m_depthCopy;
    std::array<Surface, BlurLevelCount> m_blur;

    std::bitset<size_t(PostEffect::Count)> m_enabled;
    std::array<float, size_t(PostEffectParameter::Count)> m_parameters{};
    Matrix44 m_viewProjection;
    Matrix44 m_previousViewProjection;

    // Whether the buffers hold the previous frame.
    bool m_hasMotionHistory = false;
    bool m_hasBloomHistory = false;

    // Within one run of the chain.
    bool m_colorCopyIsCurrent = false;
    bool m_depthCopyIsCurrent = false;
    bool m_renderingDirectly = false;
};

} // namespace Corvane::EngineCore
