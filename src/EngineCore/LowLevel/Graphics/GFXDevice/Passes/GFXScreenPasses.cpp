#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXScreenPasses.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/PassGeometry.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

namespace Corvane::EngineCore {

namespace {

constexpr Vector3 kLuminance{0.299f, 0.587f, 0.114f};
constexpr Vector4 kBlurWeights{0.3f, 0.2f, 0.1f, 0.05f};   // from the middle tap outwards
constexpr Vector4 kBlurOffsets{0.75f, 1.75f, 2.75f, 0.0f}; // in texels
constexpr float kVelocitySteps = 14;

// Any other texture would be addressed in texels.
bool IsScaled(const GFXDevice& device, const GFXTexture& texture)
{
    return texture.IsPowerOfTwo() || device.GetCapabilities().SupportsNonPowerOfTwo();
}

Vector4 GetSizes(const GFXTexture& first, const GFXTexture& second)
{
    return {float(first.GetWidth()), float(first.GetHeight()), float(second.GetWidth()), float(second.GetHeight())};
}

constexpr Vector4 Splat(float value)
{
    return {value, value, value, value};
}

} // namespace

struct GFXScreenPasses::Pass {
    SpecialFragmentProgram fragment;
    PassBlend blend;
    float factor;
    const GFXTexture* source;
    const GFXTexture* second = nullptr;
    SpecialVertexProgram vertex = SpecialVertexProgram::Overlay;
    Vector4 offsets{};
};

bool GFXScreenPasses::BeginPostEffect()
{
    const GFXRenderTarget* target = m_device.GetRenderTarget();
    if (!target || !m_device.IsInitialized())
        return false;

    GFXDeviceContext& context = m_device.GetContext();
    context.Reset();
    m_device.RemoveAllLights();

    // The quad covers the whole target, of which the projection shows the view rectangle.
    const GFXRenderTarget::Viewport& view = target->GetViewport();
    const Vector2 corner{2 * view.x - 1, 2 * view.y - 1};
    Matrix44 projection;
    projection.SetOrthographicProjection(corner, corner + Vector2(view.width, view.height) * 2, -1, 1);
    constexpr Matrix44 kModel = Matrix44::FromRows({2, 0, 0}, {0, 2, 0}, {}, {-1, -1, 0});
    constexpr Matrix44 kAuxModel = Matrix44::FromRows({0.5f, 0, 0}, {0, 0.5f, 0}, {}, {1, 1, 0});
    m_device.SetViewMatrix(Matrix44::Identity(), nullptr);
    m_device.SetProjectionMatrix(projection);
    m_device.SetModelMatrix(kModel, &kAuxModel);
    m_device.SetupViewport(1);
    SetupPassDraw(m_device, m_device.GetResources().GetOverlayQuadVertexBuffer());

    SetupScreenStates(context.states);
    context.states.blend = false;
    for (TextureStage& stage : context.stages)
        stage.sampler = kClampedLinear;
    return true;
}

void GFXScreenPasses::EndPostEffect()
{
    EndScreenPass(m_device);
}

void GFXScreenPasses::SetPostEffectBlendMode(PassBlend blend, float factor)
{
    using enum BlendFactor;
    constexpr BlendFactors kFactors[] = {
        {SourceAlpha, Zero}, {SourceAlpha, OneMinusSourceAlpha}, {Zero, SourceColor}, {DestinationColor, SourceColor},
        {SourceAlpha, One},
    };
    RenderStates& states = m_device.GetContext().states;
    states.blend = factor < 1 || (blend != PassBlend::Replace && blend != PassBlend::Mix);
    if (states.blend)
        states.blendFactors = kFactors[size_t(blend)];
}

void GFXScreenPasses::DrawQuad(PassBlend blend, float factor)
{
    SetPostEffectBlendMode(blend, factor);
    m_device.SetPrimitiveType(PrimitiveType::TriangleFan);
    m_device.DriverDrawPrimitives({0, 4});
}

bool GFXScreenPasses::Draw(const Pass& pass, std::initializer_list<Vector4> fragmentConstants)
{
    const bool inTexels = pass.source && !IsScaled(m_device, *pass.source);
    const bool secondInTexels = pass.second && !IsScaled(m_device, *pass.second);
    const auto variant = SpecialFragmentProgram(uint32_t(pass.fragment) + inTexels + 2 * secondInTexels);
    if (!m_device.GetDrawSetup().BindSpecialPrograms(pass.vertex, variant))
        return false;

    GFXDeviceContext& context = m_device.GetContext();
    context.SetVertexProgramConstant(0, VertexUniform::Custom0, pass.offsets);
    context.SetVertexProgramConstant(1, VertexUniform::Custom0 + 1, Splat(1));
    for (uint32_t slot = 0; slot < fragmentConstants.size(); ++slot)
        context.SetFragmentProgramConstant(slot, FragmentUniform::Custom0 + slot, fragmentConstants.begin()[slot]);
    context.stages[0].texture = pass.source ? pass.source->GetDeviceHandle() : 0;
    context.stages[1].texture = pass.second ? pass.second->GetDeviceHandle() : 0;
    DrawQuad(pass.blend, pass.factor);
    return true;
}

bool GFXScreenPasses::DrawColorScalePass(GFXColor color, PassBlend blend, float factor)
{
    GFXDeviceContext& context = m_device.GetContext();
    context.states.currentColor = context.states.emission = color * factor;
    if (!m_device.GetCapabilities().fixedFunctionPipeline)
        return Draw({SpecialFragmentProgram::VertexColor, blend, factor, nullptr}, {});

    context.ClearStagesFrom(0);
    DrawQuad(blend, factor);
    return true;
}

bool GFXScreenPasses::DrawBloomBrightPass(const GFXTexture* source, PassBlend blend, float factor, float threshold,
                                          float coloring)
{
    return source && Draw({SpecialFragmentProgram::BrightPass, blend, factor, source},
                          {{threshold, threshold, threshold, factor}, {kLuminance, coloring}});
}

bool GFXScreenPasses::DrawBlurPass(const GFXTexture* source, PassBlend blend, float factor, bool vertical)
{
    if (!source)
        return false;
    Pass pass{SpecialFragmentProgram::Blur, blend, factor, source};
    pass.vertex = vertical ? SpecialVertexProgram::VerticalBlur : SpecialVertexProgram::HorizontalBlur;
    pass.offsets = kBlurOffsets * Math::InvIfNotNull(vertical ? source->GetHeight() : source->GetWidth());
    return Draw(pass, {kBlurWeights, Splat(factor)});
}

bool GFXScreenPasses::DrawBlurPassHorizontal(const GFXTexture* source, PassBlend blend, float factor)
{
    return DrawBlurPass(source, blend, factor, false);
}

bool GFXScreenPasses::DrawBlurPassVertical(const GFXTexture* source, PassBlend blend, float factor)
{
    return DrawBlurPass(source, blend, factor, true);
}

bool GFXScreenPasses::DrawCombinePass(const GFXTexture* first, PassBlend blend, float factor, const GFXTexture* second,
                                      float weight)
{
    return first && second &&
           Draw({SpecialFragmentProgram::Combine, blend, factor, first, second},
                {{weight, weight, weight, factor}, GetSizes(*first, *second)});
}

bool GFXScreenPasses::DrawContrastPass(const GFXTexture* source, PassBlend blend, float contrast)
{
    return source && Draw({SpecialFragmentProgram::Contrast, blend, contrast, source}, {Splat(0.5f), Splat(contrast)});
}

bool GFXScreenPasses::DrawDepthBlurPass(const GFXTexture* blurred, PassBlend blend, float factor,
                                        const GFXTexture* depth, const DepthOfField& lens)
{
    if (!blurred || !depth)
        return false;
    using Math::InvIfNotNull;
    const float range = lens.farDistance - lens.nearDistance;
    const Vector4 nearRamp{InvIfNotNull(lens.focusStart), lens.focusStart, 0, factor};
    const Vector4 farRamp{InvIfNotNull(2 * lens.focusEnd * (1 - lens.focusEnd)), lens.focusEnd, 1, factor};
    const Vector4 linearization{InvIfNotNull(lens.nearDistance),
                                -range * InvIfNotNull(lens.farDistance * lens.nearDistance), InvIfNotNull(range), 0};
    return Draw({SpecialFragmentProgram::DepthBlur, blend, factor, blurred, depth},
                {nearRamp, farRamp, GetSizes(*blurred, *depth), linearization});
}

bool GFXScreenPasses::DrawDistortionPass(const GFXTexture* source, PassBlend blend, float factor, float strength,
                                         float frequency, float tiling)
{
    if (!source)
        return false;
    tiling = Math::Clamp(tiling, 0.1f, 1000);
    const float phase = m_device.GetCurrentTime() * Math::kTwoPi * Math::Clamp(frequency, 0, 10);
    const Vector4 wave{tiling, tiling, phase, Math::Clamp(strength, 0, 1)};
    const Vector4 edgeFade{2, -1, 1, 5};
    const Vector4 size{float(source->GetWidth()), float(source->GetHeight()), 0, 0};
    return Draw({SpecialFragmentProgram::Distortion, blend, factor, source}, {wave, edgeFade, size});
}

bool GFXScreenPasses::DrawMonochromePass(const GFXTexture* source, PassBlend blend, float factor, const Vector3& tint)
{
    return source && Draw({SpecialFragmentProgram::Monochrome, blend, factor, source}, {Vector4(tint, factor)});
}

bool GFXScreenPasses::DrawMotionBlurPass(const GFXTexture* source, PassBlend blend, float factor)
{
    return source && Draw({SpecialFragmentProgram::Copy, blend, factor, source}, {Vector4(0, 0, 0, factor)});
}

bool GFXScreenPasses::DrawVelocityBlurPass(const GFXTexture* source, PassBlend blend, float factor,
                                           const GFXTexture* depth, const Matrix44& previous, const Matrix44& inverse)
{
    return source && depth &&
           Draw({SpecialFragmentProgram::VelocityBlur, blend, 1, source, depth}, {GetSizes(*source, *depth),
                                                                                  {factor / kVelocitySteps, 0.5f, 1, 2},
                                                                                  previous.GetColumn(0),
                                                                                  previous.GetColumn(1),
                                                                                  previous.GetColumn(2),
                                                                                  previous.GetColumn(3),
                                                                                  inverse.GetColumn(0),
                                                                                  inverse.GetColumn(1),
                                                                                  inverse.GetColumn(2),
                                                                                  inverse.GetColumn(3)});
}

} // namespace Corvane::EngineCore
