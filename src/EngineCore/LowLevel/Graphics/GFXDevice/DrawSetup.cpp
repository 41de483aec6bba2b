// The render states of a pass: matrices, culling, blending, fog, material colours and lights.
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawSetup.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"

namespace Corvane::EngineCore {
namespace {

GFXColor Overridden(GFXColor color, GFXColor override)
{
    return override.GetA() == 0 ? color : color.FadeToColor(override, override.GetAF());
}

GFXColor Doubled(GFXColor color)
{
    GFXColor doubled = color + color;
    doubled.SetA(color.GetA());
    return doubled;
}

} // namespace

DrawSetup::DrawSetup(DrawInputs& inputs, const GFXDeviceCapabilities& capabilities, DeviceResources& resources,
                     ProgramCache& programs)
    : m_inputs(inputs), m_capabilities(capabilities), m_resources(resources), m_programs(programs)
{}

GFXColor DrawSetup::GetDiffuseColor() const
{
    return Overridden(m_inputs.material->GetDiffuseColor(), m_inputs.overrides.diffuse);
}

GFXColor DrawSetup::GetSpecularColor() const
{
    return Overridden(m_inputs.material->GetSpecularColor(), m_inputs.overrides.specular);
}

float DrawSetup::GetOpacity(float scale) const
{
    return m_inputs.overrides.opacity.Over(m_inputs.material->GetOpacity() / 255.0f) * scale;
}

void DrawSetup::SetupDrawStates()
{
    SetupMatrices();
    SetupDepthBiasAndLineWidth();
    SetupCulling();
    SetupBlending();
    SetupFog();
    SetupMaterialColors();
    SetupLights();
    Context().states.depthFunction = Comparison::LessOrEqual;
}

void DrawSetup::ResetDrawStates()
{
    GFXDeviceContext& context = Context();
    context.vertexProgram = nullptr;
    context.fragmentProgram = nullptr;
    context.states.colorMaterial = false;
    vertexProgramStates = {};
    fragmentProgramStates = {};

    m_skinningEnabled = false;
    m_cpuSkinned = false;
    m_gpuSkinningEnabled = false;
    m_colorStreamBound = false;
    m_opacity = 0;
}

bool DrawSetup::DependsOnModelMatrix() const
{
    // The fixed pipeline's projection onto the screen starts from object space.
    const auto& generations = vertexProgramStates.texGen;
    return m_skinningEnabled || vertexProgramStates.heightFog ||
           std::ranges::count(generations, ProgramTexGen::ObjectLinear) > 0 ||
           (m_capabilities.fixedFunctionPipeline && std::ranges::count(generations, ProgramTexGen::EyeLinear) > 0);
}

bool DrawSetup::FollowModelMatrix()
{
    GFXDeviceContext& context = Context();
    const RenderStates& states = context.states;
    if (NeedsRenormalizing(states.lighting) != states.normalizeNormals ||
        context.dirLights.GetCount() > m_inputs.directionalLights.GetCount() ||
        context.pntLights.GetCount() > m_inputs.pointLights.GetCount())
        return false;

    // A pass that took all its lights in one takes the first of each list.
    if (states.lighting)
        PlaceLights(std::span(m_inputs.directionalLights).first(context.dirLights.GetCount()),
                    std::span(m_inputs.pointLights).first(context.pntLights.GetCount()));
    return true;
}

void DrawSetup::SetupMatrices()
{
    GFXDeviceContext& context = Context();
    context.projection = m_inputs.projection;
    if (m_inputs.options.flipY)
        context.projection = context.projection * Matrix44::CreateScale(1, -1, 1);
    context.view = m_inputs.view;
    context.model = m_inputs.model;
}

void DrawSetup::SetupDepthBiasAndLineWidth()
{
    RenderStates& states = Context().states;
    states.lineWidth = pass.lineWidth;
    states.fillMode = pass.depthBiasAlways ? FillMode::Wireframe : FillMode::Solid;
    states.polygonOffsetFill = pass.depthBiasAlways || !Math::IsNearZero(pass.depthBias);
    states.polygonOffset = states.polygonOffsetFill ? pass.depthBias : 0.0f;
}

void DrawSetup::SetupCulling()
{
    RenderStates& states = Context().states;
    const GFXMaterial* material = m_inputs.material;
    states.cull = pass.invertCulling || !material || !material->Has(MaterialFlag::TwoSided);

    // A mirroring transform turns the winding of every triangle.
    const float determinant = m_inputs.model.Determinant33() * (m_inputs.options.flipY ? -1.0f : 1.0f);
    states.cullFace = (determinant < 0) != pass.invertCulling ? CullFace::Front : CullFace::Back;
    states.normalizeNormals = NeedsRenormalizing(pass.IsLit());
}

bool DrawSetup::NeedsRenormalizing(bool lit) const
{
    const float determinant = m_inputs.model.Determinant33() * (m_inputs.options.flipY ? -1.0f : 1.0f);
    const bool scaled = !Math::IsNearZero(determinant - 1);
    return !m_inputs.options.useVertexPrograms && scaled && (!m_capabilities.fixedFunctionPipeline || lit);
}

void DrawSetup::SetupBlending()
{
    RenderStates& states = Context().states;
    states.blend = false;
    states.alphaTest = false;
    m_opacity = 1;
    const GFXMaterial* material = m_inputs.material;
    if (!material)
        return;

    states.depthWrite = m_inputs.depthWrite && material->Has(MaterialFlag::DepthWrite) && !pass.additive;
    m_opacity = GetOpacity(pass.opacityScale);

    const auto testAlpha = [&](float reference) {
        states.alphaTest = true;
        states.alphaFunction = Comparison::Greater;
        states.alphaReference = reference;
    };
    const auto getAlphaReference = [&] {
        const MaterialOverrides::Weighted& override = m_inputs.overrides.alphaReference;
        const float reference = material->GetOpacityThreshold() / 255.0f;
        return override.weight > 0 ? override.Over(reference) : reference;
    };

    const MapSlot& baseMap = GetMap(MaterialMap::Base);
    const GFXTexture* baseTexture = baseMap ? baseMap.GetTexture(0.0f) : nullptr;
    const bool textureAlpha = baseTexture && baseTexture->HasAlphaChannel();
    const bool translucent = (textureAlpha && material->GetAlphaMode() == AlphaMode::Blend) || m_opacity < 1 ||
                             material->Has(MaterialFlag::FresnelOpacityRising);
    const bool additive = material->Has(MaterialFlag::Additive);

    if (translucent || pass.additive) {
        states.blend = true;
        states.blendFactors = {BlendFactor::SourceAlpha,
                               additive || pass.additive ? BlendFactor::One : BlendFactor::OneMinusSourceAlpha};
        // Pixels that cannot be seen must not write depth.
        if (const float reference = getAlphaReference(); states.depthWrite || reference >= Math::kEpsilon)
            testAlpha(reference);
    } else if (additive) {
        states.blend = true;
        states.blendFactors = {BlendFactor::One, BlendFactor::One};
    } else if (textureAlpha && material->GetAlphaMode() == AlphaMode::Test) {
        testAlpha(getAlphaReference());
    }
}

void DrawSetup::SetupFog()
{
    RenderStates& states = Context().states;
    const FogSettings& fog = m_inputs.fog;
    states.fog = fog.IsVisible() && (!fog.byHeight || m_inputs.options.useVertexPrograms);
    if (!states.fog)
        return;

    // The first pass has laid the fog's own colour down; later ones only fade out in it.
    states.fogColor = pass.additive ? GFXColor::Black() : fog.color;
    states.fogDensity = fog.density;
    states.fogStart = fog.start;
    states.fogEnd = fog.end;
}

void DrawSetup::SetupMaterialColors()
{
    RenderStates& states = Context().states;
    const GFXMaterial* material = m_inputs.material;
    states.shadeModel = material || pass.IsLit() ? ShadeModel::Smooth : ShadeModel::Flat;
    if (!material) {
        if (pass.IsLit()) {
            states.emission = states.ambient = GFXColor::Black();
            states.diffuse = states.specular = GFXColor::White();
            states.shininess = 1;
        } else {
            states.currentColor = GFXColor(0x808080FF);
        }
        return;
    }

    const auto adapt = [this](GFXColor color) { return m_capabilities.NeedsDoubledColors() ? Doubled(color) : color; };

    // Baked lighting stands in for the emissive and ambient terms.
    const bool baked = material->Has(MaterialFlag::VertexColors) && (m_inputs.colorBuffer || HasLightMap());
    if (baked) {
        states.emission = {};
    } else {
        const MaterialOverrides& overrides = m_inputs.overrides;
        const GFXColor ambient = Overridden(material->GetAmbientColor(), overrides.ambient) * m_inputs.ambientColor;
        states.emission = adapt(Overridden(material->GetEmissiveColor(), overrides.emissive) + ambient);
    }

    if (!pass.IsLit()) {
        states.currentColor = states.emission;
        return;
    }
    states.ambient = {};
    states.currentColor = states.diffuse = adapt(GetDiffuseColor());
    states.specular = GetSpecularColor();
    states.shininess = uint32_t(GetShininess());
}

// From the material's 0 to 255 to the 1 to 128 of GL.
float DrawSetup::GetShininess() const
{
    return m_inputs.material ? std::max(1.0f, m_inputs.material->GetSpecularPower() * 0.5019608f) : 1.0f;
}

void DrawSetup::SetupLights()
{
    GFXDeviceContext& context = Context();
    context.states.lighting = pass.IsLit();
    if (context.states.lighting)
        PlaceLights(pass.directionalLights, pass.pointLights);
}

void DrawSetup::PlaceLights(std::span<const GFXLight* const> directional, std::span<const GFXLight* const> point)
{
    // The fixed pipeline takes lights in object space, and directions toward the light.
    const bool objectSpace = m_capabilities.fixedFunctionPipeline;
    const Matrix44& toObject = m_inputs.GetAuxModel();
    GFXDeviceContext& context = Context();

    context.dirLights.RemoveAll();
    for (const GFXLight* light : directional)
        context.AddDirLight(light->color, objectSpace ? -toObject.TransformNormal(light->vector) : light->vector);

    context.pntLights.RemoveAll();
    for (const GFXLight* light : point)
        context.AddPntLight(light->color, objectSpace ? toObject.TransformCoord(light->vector) : light->vector,
                            light->inverseRange);
}

} // namespace Corvane::EngineCore
