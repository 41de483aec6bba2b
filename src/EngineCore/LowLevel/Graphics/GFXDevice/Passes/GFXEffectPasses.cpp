#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXEffectPasses.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/PassGeometry.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXCurve.h"

namespace Corvane::EngineCore {

namespace {

constexpr Sampler kSprites{TextureAddress::Clamp, TextureAddress::Clamp, TextureFilter::Linear, MipFilter::Nearest};
constexpr Sampler kRibbons{TextureAddress::Clamp, TextureAddress::Repeat, TextureFilter::Linear};

// The second term is not -1/6: this one keeps the truncated series closer to the sine near pi.
constexpr Vector4 kSineSeries{1, -0.16161616f, 0.0083333f, -0.00019841f};
constexpr Vector4 kCosineSeries{-0.5f, 0.041666664f, -0.0013888889f, 0.000024801588f};

void SetFiltering(Sampler& sampler, TextureFiltering filtering)
{
    // In the order of TextureFiltering.
    constexpr std::pair<TextureFilter, MipFilter> kFilters[] = {
        {TextureFilter::Nearest, MipFilter::Nearest}, {TextureFilter::Linear, MipFilter::Nearest},
        {TextureFilter::Linear, MipFilter::Linear},   {TextureFilter::Nearest, MipFilter::None},
        {TextureFilter::Linear, MipFilter::None},
    };
    if (size_t(filtering) < std::size(kFilters))
        std::tie(sampler.filter, sampler.mipFilter) = kFilters[size_t(filtering)];
}

VertexWriter::Corners GetCorners(const VegetationElement& element)
{
    const Matrix44& m = element.transform;
    return {m.TransformPoint({-0.5f, 0, 0}), m.TransformPoint({0.5f, 0, 0}), m.TransformPoint({0.5f, 1, 0}),
            m.TransformPoint({-0.5f, 1, 0})};
}

void Sway(VertexWriter::Corners& corners, float phase, float amplitude)
{
    Vector3& right = corners[2];
    Vector3& left = corners[3];
    right += Vector3::One() * (amplitude * std::sin(phase + right.z) * std::cos(phase + right.x));
    left += Vector3::One() * (amplitude * std::cos(phase + left.z) * std::sin(phase + left.x));
}

} // namespace

struct GFXEffectPasses::Pass {
    VertexRingKind ring;
    uint32_t ringSize;
    SpecialVertexProgram vertex;
    SpecialFragmentProgram fragment;
    const Sampler* sampler = nullptr; // of a textured pass, which also starts from the default states
    ShadeModel shading = ShadeModel::Flat;
    bool fogged = false;
    bool doubled = false; // its colours are full at 0x80, as the overlay's are
};

bool GFXEffectPasses::BeginPass(const Pass& pass)
{
    GFXDeviceContext& context = m_device.GetContext();
    if (pass.sampler)
        context.Reset();
    VertexRing& ring = m_device.GetResources().GetRing(pass.ring);
    if (!m_device.IsInitialized() || !ring.Ensure(pass.ringSize))
        return false;
    m_device.SetupViewport(1);
    SetupPassDraw(m_device, ring.GetBuffer());

    RenderStates& states = context.states;
    states.depthTest = true;
    states.lighting = false;
    states.cull = false;
    states.fog = states.fog && pass.fogged;
    states.blend = true;
    states.blendFactors = {BlendFactor::SourceAlpha, BlendFactor::OneMinusSourceAlpha};
    context.ClearStagesFrom(0);

    const GFXDeviceCapabilities& capabilities = m_device.GetCapabilities();
    if (pass.sampler) {
        states.fillMode = FillMode::Solid;
        states.shadeModel = pass.shading;
        states.alphaTest = false;
        states.alphaReference = 0;
        states.normalizeNormals = false;
        states.polygonOffsetFill = false;

        TextureStage& stage = context.stages[0];
        stage.sampler = *pass.sampler;
        stage.color = stage.alpha = {CombineOperation::Modulate, {CombineSource::Texture, CombineSource::Primary}};
        // Without either combiner the draws double the colours themselves.
        if (pass.doubled && (capabilities.textureCombiners || capabilities.combinerModulate2X))
            stage.color.operation = CombineOperation::Modulate2X;
    }

    if (capabilities.fixedFunctionPipeline || m_device.GetDrawSetup().BindSpecialPrograms(pass.vertex, pass.fragment))
        return true;
    EndPass();
    return false;
}

void GFXEffectPasses::EndPass()
{
    BindPassBuffer(m_device, nullptr);
}

void GFXEffectPasses::SetupDraw(bool additive)
{
    m_device.GetDrawSetup().SetupMatrices();
    m_device.GetContext().states.blendFactors.destination =
        additive ? BlendFactor::One : BlendFactor::OneMinusSourceAlpha;
}

bool GFXEffectPasses::BeginCurves()
{
    return BeginPass({VertexRingKind::Curves, 512, SpecialVertexProgram::Colored, SpecialFragmentProgram::VertexColor});
}

bool GFXEffectPasses::BeginVegetation()
{
    if (!BeginPass({VertexRingKind::Vegetation, 1024, SpecialVertexProgram::Wind, SpecialFragmentProgram::Textured,
                    &kSprites, ShadeModel::Flat, true}))
        return false;

    RenderStates& states = m_device.GetContext().states;
    states.depthWrite = true;
    states.alphaTest = true;
    return true;
}

bool GFXEffectPasses::BeginParticles()
{
    return BeginPass({VertexRingKind::Particles, 4096, SpecialVertexProgram::Colored, SpecialFragmentProgram::Overlay,
                      &kSprites, ShadeModel::Flat, false, true});
}

bool GFXEffectPasses::BeginTrails()
{
    return BeginPass({VertexRingKind::Trails, 2048, SpecialVertexProgram::Colored, SpecialFragmentProgram::Overlay,
                      &kRibbons, ShadeModel::Smooth, false, true});
}

void GFXEffectPasses::DrawCurve(const GFXCurve& curve, bool additive, float opacity)
{
    const Vector4 start = curve.GetStartColor().ToVector4();
    const Vector4 end = curve.GetEndColor().ToVector4();
    if (curve.GetPointCount() < 2 || (start.w == 0 && end.w == 0) || curve.GetType() > CurveType::CatmullRom)
        return;

    const bool straight = curve.GetType() == CurveType::PolyLine;
    const uint32_t count = straight ? curve.GetPointCount() : 4 * curve.GetPointCount() - 3;
    VertexWriter writer(m_device, VertexRingKind::Curves, count);
    if (!writer)
        return;

    const Vector4 change = (end - start) * Vector4(1, 1, 1, opacity);
    for (uint32_t i = 0; i < count; ++i) {
        const float t = float(i) / float(count);
        const Vector4 color = start + change * t;
        writer.Add(straight ? curve.GetPointAt(i) : curve.Evaluate(t), GFXColor(color.x, color.y, color.z, color.w));
    }
    SetupDraw(additive);
    writer.Draw(PrimitiveType::LineStrip);
}

void GFXEffectPasses::SetWind(float phase, float amplitude)
{
    GFXDeviceContext& context = m_device.GetContext();
    context.SetVertexProgramConstant(0, VertexUniform::Custom0, {phase, amplitude, 0, 1});
    context.SetVertexProgramConstant(1, VertexUniform::Custom0 + 1, kSineSeries);
    context.SetVertexProgramConstant(2, VertexUniform::Custom0 + 2, kCosineSeries);
}

void GFXEffectPasses::DrawVegetation(std::span<const VegetationElement> elements, const VegetationStyle& style)
{
    GFXDeviceContext& context = m_device.GetContext();
    BindPassTexture(m_device, style.texture);
    SetFiltering(context.stages[0].sampler, style.filtering);
    context.states.alphaReference = style.alphaReference;
    context.SetFragmentProgramConstant(0, FragmentUniform::Custom0, {style.alphaReference, 0, 0, 0});

    const bool windy = style.windAmplitude > 0;
    const bool swayInProgram = windy && m_device.GetOptions().useVertexPrograms;
    const float phase = style.windSpeed * m_device.GetCurrentTime();

    const size_t batchSize = VertexWriter::GetQuadCapacity(m_device, VertexRingKind::Vegetation);
    while (!elements.empty()) {
        const auto batch = elements.first(std::min(elements.size(), batchSize));
        elements = elements.subspan(batch.size());
        VertexWriter writer(m_device, VertexRingKind::Vegetation,
                            uint32_t(batch.size()) * VertexWriter::GetQuadSize(m_device));
        if (!writer)
            return;

        for (const VegetationElement& element : batch) {
            VertexWriter::Corners corners = GetCorners(element);
            if (windy && !swayInProgram)
                Sway(corners, phase, style.windAmplitude);
            writer.AddQuad(corners, element.color);
        }
        SetWind(phase, swayInProgram ? style.windAmplitude : 0);
        writer.DrawQuads();
    }
}

} // namespace Corvane::EngineCore
