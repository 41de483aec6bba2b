// A draw, split into its light passes and projector passes.
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

namespace Corvane::EngineCore {
namespace {

using Lights = std::span<const GFXLight* const>;

// Passes after the first lie this much nearer, so that they never lose the depth test against it.
constexpr float kLaterPassBias = 1;

constexpr uint32_t kOverlayVertexCount = 4096;

struct ProjectorStyle {
    EffectMode mode;
    BlendFactors blend;
    bool opaqueColor;
    bool greyOutside; // for blending whose neutral colour is mid-grey
};

constexpr ProjectorStyle kProjectorStyles[] = {
    {EffectMode::AlphaMap, {BlendFactor::SourceAlpha, BlendFactor::OneMinusSourceAlpha}, true, false},
    {EffectMode::Overlay, {BlendFactor::Zero, BlendFactor::SourceColor}, false, false},
    {EffectMode::Modulate, {BlendFactor::SourceAlpha, BlendFactor::One}, true, false},
    {EffectMode::Overlay, {BlendFactor::DestinationColor, BlendFactor::SourceColor}, false, true},
};

const ProjectorStyle* FindStyle(ProjectorKind kind)
{
    return size_t(kind) < std::size(kProjectorStyles) ? &kProjectorStyles[size_t(kind)] : nullptr;
}

// From the projector's view space to a t that runs across the attenuation map, from a texel before the near distance
// to a texel beyond the far one.
Matrix44 MakeDepthAttenuation(const GFXProjector& projector, float mapSide)
{
    const float range = projector.farDistance - projector.nearDistance;
    const float texel = range / mapSide;
    const float scale = Math::InvIfNotNull(range + 2 * texel);
    const Matrix44 toMap = Matrix44::FromRows(Vector3::UnitX(), {0, -scale, 0}, Vector3::UnitZ(),
                                              {0, scale * (texel - projector.nearDistance), 0});
    return Matrix44::CreateRotation(Quaternion::FromEulerAngles(Math::kHalfPi, 0, 0)) * toMap;
}

Lights Take(Lights& lights, size_t limit)
{
    const Lights taken = lights.first(std::min(limit, lights.size()));
    lights = lights.subspan(taken.size());
    return taken;
}

bool CopyLights(Lights from, Array<const GFXLight*>& to)
{
    to.RemoveAll();
    return std::ranges::all_of(from, [&](const GFXLight* light) { return to.Add(light) != kNoIndex; });
}

} // namespace

bool GFXDevice::DrawPrimitives(const DrawOptions& options)
{
    m_lastDraw.repeatable = false;
    m_lastDraw.indexCount = 0;
    if (options.depthBiasAlways && m_driverType == DriverType::GLES)
        return false;

    SetupViewport(1);
    if (!m_inputs.vertexBuffer || !m_inputs.material || !(m_setup.GetOpacity(options.opacity) > Math::kEpsilon))
        return true;

    DrawPass& pass = m_setup.pass;
    pass.depthBiasAlways = options.depthBiasAlways;
    pass.invertCulling = options.invertCulling;
    pass.opacityScale = options.opacity;
    pass.lineWidth = Math::Clamp(options.lineWidth, m_capabilities.minLineWidth, m_capabilities.maxLineWidth);
    m_setup.BeginMultiPass();

    // A driver may be unable to build a program for so many lights at once.
    bool drawn = DrawLightPasses(options.depthBias);
    while (!drawn && m_lightLimits.Lower())
        drawn = DrawLightPasses(options.depthBias);

    if (drawn && m_inputs.projectorsEnabled && !m_inputs.projectors.IsEmpty() && m_capabilities.supportsProjectors &&
        !options.depthBiasAlways)
        DrawProjectorPasses(options.depthBias);

    m_setup.EndMultiPass();
    pass = {};
    return drawn;
}

void GFXDevice::RememberDraw(bool onlyPass)
{
    LastDraw& last = m_lastDraw;
    last.repeatable = onlyPass && last.indexCount > 0 && m_inputs.primitiveType == PrimitiveType::TriangleList &&
                      !m_setup.DependsOnModelMatrix() &&
                      CopyLights(m_inputs.directionalLights, last.directionalLights) &&
                      CopyLights(m_inputs.pointLights, last.pointLights);
    last.mirrored = m_inputs.model.Determinant33() < 0;
    last.lightsTouched = false;
}

bool GFXDevice::RepeatPrimitives()
{
    LastDraw& last = m_lastDraw;
    if (!last.repeatable || !m_inputs.jointMatrices.IsEmpty())
        return false;
    if (last.lightsTouched) {
        if (!std::ranges::equal(m_inputs.directionalLights, last.directionalLights) ||
            !std::ranges::equal(m_inputs.pointLights, last.pointLights))
            return false;
        last.lightsTouched = false;
    }

    GFXDeviceContext& context = GetContext();
    context.model = m_inputs.model;
    if (m_capabilities.fixedFunctionPipeline && !m_setup.FollowModelMatrix())
        return false;
    return GetBackend().RepeatTriangles(context, last.indexCount, last.mirrored);
}

bool GFXDevice::SetupPass()
{
    m_setup.SetupDrawStates();
    m_setup.SetupVertexStates();
    return m_setup.SetupFragmentStates() && m_setup.SelectPrograms();
}

bool GFXDevice::DrawLightPasses(float depthBias)
{
    Lights directional;
    Lights point;
    if (!IsBlack(m_setup.GetDiffuseColor()) || !IsBlack(m_setup.GetSpecularColor())) {
        directional = m_inputs.directionalLights;
        point = m_inputs.pointLights;
    }

    // The fixed pipeline cannot show vertex colours and light the same pass by the material.
    const GFXMaterial& material = *m_inputs.material;
    const bool colorsFirst = !m_inputs.options.useVertexPrograms && (!directional.empty() || !point.empty()) &&
                             material.Has(MaterialFlag::VertexColors) && !material.Has(MaterialFlag::LightMapped) &&
                             m_setup.HasColorStream();
    const uint32_t passCount = m_lightLimits.CountPasses(directional.size(), point.size()) + (colorsFirst ? 1 : 0);

    MaterialOverrides& overrides = m_inputs.overrides;
    const GFXColor emissive = overrides.emissive;
    const GFXColor ambient = overrides.ambient;

    DrawPass& pass = m_setup.pass;
    bool drawn = true;
    for (uint32_t index = 0; index < passCount && drawn; ++index) {
        pass.additive = index > 0;
        pass.depthBias = -depthBias - (pass.additive ? kLaterPassBias : 0);
        if (pass.additive)
            overrides.emissive = overrides.ambient = GFXColor::Black();

        const size_t room = colorsFirst && index == 0 ? 0 : m_lightLimits.total;
        pass.directionalLights = Take(directional, std::min<size_t>(m_lightLimits.directional, room));
        pass.pointLights = Take(point, std::min<size_t>(m_lightLimits.point, room - pass.directionalLights.size()));

        drawn = SetupPass();
        if (drawn) {
            DriverDrawPrimitives();
            RememberDraw(passCount == 1 && !m_inputs.projectorsEnabled);
        }
        m_setup.ResetDrawStates();
    }

    overrides.emissive = emissive;
    overrides.ambient = ambient;
    return drawn;
}

void GFXDevice::DrawProjectorPasses(float depthBias)
{
    m_resources.EnsureProjectorResources();
    if (!m_resources.GetProjectorMaterial() || !m_resources.GetProjectorAttenuationMap())
        return;

    DrawPass& pass = m_setup.pass;
    pass.additive = true;
    pass.depthBias = -depthBias - kLaterPassBias;
    pass.directionalLights = pass.pointLights = {};

    Ref<GFXMaterial> material = std::exchange(m_inputs.material, m_resources.GetProjectorMaterial());
    ResetMaterialOverrides();
    for (const GFXProjector& projector : m_inputs.projectors) {
        DrawProjector(projector);
        m_setup.ResetDrawStates();
    }
    ResetMaterialOverrides();
    m_inputs.material = std::move(material);
}

// A projector of no known kind draws with what the one before it left.
void GFXDevice::DrawProjector(const GFXProjector& projector)
{
    const ProjectorStyle* style = FindStyle(projector.kind);
    if (style) {
        MaterialOverrides& overrides = m_inputs.overrides;
        SetOverriddenBaseMap(projector.map);
        SetOverriddenEffectMap(style->greyOutside ? m_resources.GetProjectorAttenuationMap2()
                                                  : m_resources.GetProjectorAttenuationMap());
        m_inputs.material->SetEffectMode(style->mode);
        overrides.opacity = {projector.color.GetAF(), 1};
        overrides.emissive = projector.color;
        if (style->opaqueColor)
            overrides.emissive.SetA(255);
    }

    // Set before the fragment states, which take the alpha test into the program: where the maps are transparent,
    // beyond the near and far distances too, the multiplying kinds would otherwise paint black.
    m_setup.SetupDrawStates();
    GFXDeviceContext& context = GetContext();
    RenderStates& states = context.states;
    states.blend = true;
    if (style)
        states.blendFactors = style->blend;
    states.alphaTest = states.alphaTest || !m_capabilities.avoidAlphaTest;
    states.alphaReference = 0;
    states.depthWrite = false;

    m_setup.SetupVertexStates();
    if (!m_setup.SetupFragmentStates() || !m_setup.SelectPrograms())
        return;

    // The picture's coordinates start from view space, the attenuation's from object space.
    TextureStage& picture = context.stages[0];
    picture.generationMatrix = (m_inputs.auxView * projector.view * projector.projection * kClipToTexture).Transposed();
    picture.sampler.addressU = picture.sampler.addressV = TextureAddress::Clamp;

    TextureStage& attenuation = context.stages[1];
    const float mapSide = m_resources.GetProjectorAttenuationMap()->GetWidth();
    attenuation.generationMatrix =
        (m_inputs.model * projector.view * MakeDepthAttenuation(projector, mapSide)).Transposed();
    attenuation.sampler.filter = TextureFilter::Nearest;
    attenuation.sampler.mipFilter = MipFilter::None;

    DriverDrawPrimitives();
}

bool GFXDevice::CanDrawPrimitiveType() const
{
    if (m_inputs.primitiveType <= PrimitiveType::LineStrip)
        return true;
    Log::Warning(LogCategory::Rendering, "Unknown Primitive Type");
    return false;
}

void GFXDevice::DriverDrawPrimitives()
{
    const GFXVertexBuffer* vertices = m_inputs.vertexBuffer;
    const GFXIndexBuffer* indices = m_inputs.indexBuffer;
    if (!vertices || !indices)
        return DriverDrawPrimitives({0, vertices ? vertices->GetDrawCount() : 0});

    GFXDeviceContext& context = GetContext();
    context.ApplyStates();
    if (!CanDrawPrimitiveType())
        return;
    if (indices->GetIndexSize() != GFXIndexBuffer::k16Bit)
        return Log::Warning(LogCategory::Rendering, "Bad Index Size");
    // Scripts can write any index, and the driver would read past the vertices.
    if (!indices->IsDrawableWith(vertices->GetVertexCount()))
        return;

    uint32_t count = std::min(indices->GetDrawCount(), indices->GetIndexCount());
    if (m_inputs.shadows.receiverPass)
        count = std::min(count, indices->GetUsedIndexCount());

    if (indices->GetDeviceHandle() == 0)
        return context.DrawIndexed(m_inputs.primitiveType, indices->GetData(), count);
    context.DrawIndexedBuffer(m_inputs.primitiveType, indices->GetDeviceHandle(), count);
    m_lastDraw.indexCount = count;
}

void GFXDevice::DriverDrawPrimitives(VertexRange range)
{
    GFXDeviceContext& context = GetContext();
    context.ApplyStates();
    if (!m_inputs.vertexBuffer || !CanDrawPrimitiveType())
        return;

    const uint32_t vertexCount = m_inputs.vertexBuffer->GetVertexCount();
    if (range.first < vertexCount)
        context.DrawArrays(m_inputs.primitiveType, {range.first, std::min(range.count, vertexCount - range.first)});
}

bool GFXDevice::BuildStereoInterlaceMask(bool rows)
{
    if (!m_renderTarget || !m_renderTarget->GetContext())
        return false;

    GFXDeviceContext& context = GetContext();
    context.Reset();
    SetupViewport(1);
    const Vector2 size{float(m_viewport.width), float(m_viewport.height)};
    context.projection.SetOrthographicProjection({0, 0}, size, -1, 1);

    // The test always fails, and it is the failure that writes.
    context.states.colorWrite = false;
    context.states.stencilTest = true;
    context.states.stencilFunction = {Comparison::Never, 1, 1};
    context.states.stencilOperations.fail = StencilOperation::Invert;

    const uint32_t vertexCount = uint32_t(rows ? m_viewport.height : m_viewport.width) & ~1u;
    VertexRing& ring = m_resources.GetRing(VertexRingKind::Overlay);
    if (!ring.Ensure(std::max(vertexCount, kOverlayVertexCount)))
        return false;
    if (!m_capabilities.fixedFunctionPipeline &&
        !m_setup.BindSpecialPrograms(SpecialVertexProgram::PositionOnly, SpecialFragmentProgram::Black))
        return false;

    SetIndexBuffer(nullptr);
    SetColorVertexBuffer(nullptr);
    SetTangentVertexBuffer(nullptr);
    SetVertexBuffer(ring.GetBuffer());
    SetMaterial(nullptr);
    m_setup.SetupVertexStreams();

    if (GFXVertexBuffer* lines = ring.Reserve(vertexCount)) {
        for (uint32_t i = 0; i < vertexCount; i += 2) {
            // Through the pixels' centres: a line along their edge could fall to either side.
            const float at = float(i) + 0.5f;
            lines->SetPosition(i, rows ? Vector3(0, at, 0) : Vector3(at, 0, 0));
            lines->SetPosition(i + 1, rows ? Vector3(size.x, at, 0) : Vector3(at, size.y, 0));
        }
        SetPrimitiveType(PrimitiveType::LineList);
        DriverDrawPrimitives(ring.Commit());
    }

    SetVertexBuffer(nullptr);
    m_setup.ResetDrawStates();
    return true;
}

} // namespace Corvane::EngineCore
