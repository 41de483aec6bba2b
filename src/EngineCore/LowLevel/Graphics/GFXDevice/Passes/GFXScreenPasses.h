// Full-screen passes into the bound frame buffer: the steps of the post effects and of soft shadows. They are drawn
// between BeginPostEffect and EndPostEffect, and give false without a source or when their programs cannot be bound.
// Owned by the device; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"

#include <initializer_list>

namespace Corvane::EngineCore {

class GFXDevice;
class GFXTexture;

// How a pass's result, weighted by its factor, meets the frame buffer.
enum class PassBlend : uint8_t { Replace, Mix, Multiply, DoubleMultiply, Add };

struct DepthOfField {
    float nearDistance = 0;
    float farDistance = 0;
    float focusStart = 0; // fractions of the way from near to far
    float focusEnd = 0;
};

class GFXScreenPasses {
public:
    explicit GFXScreenPasses(GFXDevice& device) : m_device(device) {}

    // Replaces the device's matrices. False without a render target.
    bool BeginPostEffect();
    void EndPostEffect();

    // The only pass that works without programs.
    bool DrawColorScalePass(GFXColor color, PassBlend blend, float factor);

    bool DrawBloomBrightPass(const GFXTexture* source, PassBlend blend, float factor, float threshold, float coloring);
    bool DrawBlurPassHorizontal(const GFXTexture* source, PassBlend blend, float factor);
    bool DrawBlurPassVertical(const GFXTexture* source, PassBlend blend, float factor);
    // weight * first + second.
    bool DrawCombinePass(const GFXTexture* first, PassBlend blend, float factor, const GFXTexture* second,
                         float weight);
    bool DrawContrastPass(const GFXTexture* source, PassBlend blend, float contrast);
    bool DrawDepthBlurPass(const GFXTexture* blurred, PassBlend blend, float factor, const GFXTexture* depth,
                           const DepthOfField& lens);
    bool DrawDistortionPass(const GFXTexture* source, PassBlend blend, float factor, float strength, float frequency,
                            float tiling);
    bool DrawMonochromePass(const GFXTexture* source, PassBlend blend, float factor, const Vector3& tint);
    bool DrawMotionBlurPass(const GFXTexture* source, PassBlend blend, float factor);
    bool DrawVelocityBlurPass(const GFXTexture* source, PassBlend blend, float factor, const GFXTexture* depth,
                              const Matrix44& previousViewProjection, const Matrix44& inverseViewProjection);

private:
    struct Pass;

    bool DrawBlurPass(const GFXTexture* source, PassBlend blend, float factor, bool vertical);
    bool Draw(const Pass& pass, std::initializer_list<Vector4> fragmentConstants);
    void DrawQuad(PassBlend blend, float factor);
    void SetPostEffectBlendMode(PassBlend blend, float factor);

    GFXDevice& m_device;
};

} // namespace Corvane::EngineCore
