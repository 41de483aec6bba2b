#include "EngineCore/HighLevel/Rendering/OceanRenderer.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectReflectorAttributes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Scene/SceneOcean.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

enum Stage : uint32_t { kReflectionStage, kRefractionStage, kNormalStage, kFoamStage, kStageCount };

constexpr uint32_t kMaxAnisotropy = 16;
constexpr float kMinHeightScale = 0.001f;

// The vertex constants before these are the rows of the two maps' matrices.
constexpr uint32_t kOriginSlot = 8;
constexpr uint32_t kTilingSlot = 9;

const GFXTexture* GetColorTexture(const GFXRenderMap* map)
{
    return map ? map->GetColorTexture() : nullptr;
}

} // namespace

OceanRenderer::OceanRenderer(GFXDevice& device)
    : m_device(device), m_material(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>())
{
    if (!m_material)
        return;
    m_material->SetEffectMode(EffectMode::None);
    m_material->SetAmbientColor(GFXColor::Black());
    m_material->SetDiffuseColor(GFXColor(0x808080FF));
    m_material->SetSpecularColor(GFXColor(0x808080FF));
    m_material->SetVertexColorEnabled(true);
    m_material->SetAlphaMode(AlphaMode::Ignore);
}

void OceanRenderer::Draw(const SceneOcean& ocean)
{
    GFXMeshInstance* instance = ocean.GetMeshInstance();
    if (!instance || !instance->GetMesh())
        return;

    const Matrix44 inverse = Matrix44::CreateTranslation(-ocean.GetOrigin());
    m_device.SetModelMatrix(Matrix44::CreateTranslation(ocean.GetOrigin()), &inverse);
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, true);
    m_device.GetInputs().fog.enabled = false;
    m_device.RemoveAllLights();
    m_device.RemoveAllProjectors();
    m_device.ResetMaterialOverrides();
    m_device.SetMaterial(m_material);

    const GFXMesh& mesh = *instance->GetMesh();
    for (uint32_t i = 0; i < mesh.GetSubsetCount(); ++i) {
        const GFXMeshSubset& subset = *mesh.GetSubset(i);
        SetupSkinning(m_device, *instance, subset);
        BindPlainGeometry(m_device, subset, 1);
        if (subset.GetVB() && subset.GetVB()->Has(VertexComponent::Color))
            m_device.SetColorVertexBuffer(subset.GetVB());
        DrawSubset(ocean);
    }
    instance->MarkAsRendered();
}

void OceanRenderer::DrawSubset(const SceneOcean& ocean)
{
    GFXDeviceContext& context = m_device.GetContext();
    DrawSetup& setup = m_device.GetDrawSetup();
    context.Reset();
    m_device.SetupViewport(1);
    setup.SetupDrawStates();
    setup.SetupVertexStreams();

    RenderStates& states = context.states;
    states.blend = states.alphaTest = states.cull = false;
    states.depthTest = states.depthWrite = true;

    SetupTextures(ocean);
    if (!SetupPrograms(ocean))
        SetupFixedFunction();

    m_device.SetPrimitiveType(PrimitiveType::TriangleList);
    m_device.DriverDrawPrimitives();

    setup.ResetDrawStates();
    context.ClearStagesFrom(0);
}

void OceanRenderer::SetupTextures(const SceneOcean& ocean)
{
    const Object* reflector = ocean.GetReflectorObject();
    const auto* maps = reflector ? reflector->GetAttributes<ObjectReflectorAttributes>() : nullptr;
    const GFXTexture* textures[kStageCount] = {GetColorTexture(maps ? maps->GetReflectionMap() : nullptr),
                                               GetColorTexture(maps ? maps->GetRefractionMap() : nullptr),
                                               ocean.GetNormalMap(), ocean.GetFoamMap()};

    for (uint32_t index = 0; index < kStageCount; ++index) {
        const GFXTexture* texture = textures[index];
        // The waves push samples over the edge of the view's maps.
        const bool tiled = index >= kNormalStage;
        const TextureAddress address = tiled ? TextureAddress::Repeat : TextureAddress::Mirror;
        const bool mipmapped = tiled && texture && texture->GetMipLevelCount() > 1;

        TextureStage& stage = m_device.GetContext().stages[index];
        stage.texture = texture ? texture->GetDeviceHandle() : 0;
        stage.sampler = {address, address, TextureFilter::Linear, mipmapped ? MipFilter::Linear : MipFilter::None,
                         std::clamp(m_device.GetCapabilities().maxAnisotropy, 1u, kMaxAnisotropy)};
    }
}

bool OceanRenderer::SetupPrograms(const SceneOcean& ocean)
{
    const DrawInputs& inputs = m_device.GetInputs();
    if (!inputs.options.useVertexPrograms || !inputs.options.useFragmentPrograms ||
        !m_device.GetDrawSetup().BindSpecialPrograms(SpecialVertexProgram::Water, SpecialFragmentProgram::Water))
        return false;

    GFXDeviceContext& context = m_device.GetContext();
    const Vector2 scale = inputs.renderAreaUVScale;
    const Vector2 offset = inputs.renderAreaUVOffset;
    const Matrix44 toClip = inputs.model * inputs.view * inputs.projection;
    const Matrix44 toMap = kClipToTexture * Matrix44::FromRows({scale.x, 0, 0}, {0, scale.y, 0}, Vector3::UnitZ(),
                                                               {offset.x, offset.y, 0});
    context.stages[kReflectionStage].generationMatrix = (toClip * Matrix44::CreateScale(1, -1, 1) * toMap).Transposed();
    context.stages[kRefractionStage].generationMatrix = (toClip * toMap).Transposed();

    const SceneOcean::Settings& settings = ocean.GetSettings();
    const float heightScale = std::max(Math::InvIfNotNull(settings.wavesAmplitude / 2), kMinHeightScale);
    context.SetVertexProgramConstant(kOriginSlot, VertexUniform::Custom0, {ocean.GetOrigin(), heightScale});
    context.SetVertexProgramConstant(kTilingSlot, VertexUniform::Custom0 + 1,
                                     {settings.normalMapTiling, settings.foamMapTiling, 0, 1});

    const Vector4 color = ocean.GetSurfaceColor().ToVector4();
    const Vector4 constants[] = {
        {inputs.auxView.GetTranslation(), 1},
        {color.XYZ(), 1 - color.w},
        {settings.fresnelPower, settings.fresnelBias, settings.surfaceColorMaxDistance, 1},
        {settings.reflectionNoiseScale, settings.refractionNoiseScale, 0, 1},
    };
    for (uint32_t slot = 0; slot < std::size(constants); ++slot)
        context.SetFragmentProgramConstant(slot, FragmentUniform::Custom0 + slot, constants[slot]);
    return true;
}

void OceanRenderer::SetupFixedFunction()
{
    GFXDeviceContext& context = m_device.GetContext();
    context.vertexProgram = nullptr;
    context.fragmentProgram = nullptr;
    context.ClearStagesFrom(kRefractionStage);

    TextureMappingModifier projected;
    projected.mode = TextureMappingModifier::Mode::ScreenProjection;
    const UVTransform upsideDown{.offset = {0, 1}, .scale = {1, -1}, .rotation = {}};
    m_device.GetDrawSetup().SetupTextureCoordinates(&projected, upsideDown, kReflectionStage);

    TextureStage& stage = context.stages[kReflectionStage];
    // By the vertices' alpha, between the reflection and their colour.
    stage.color = {CombineOperation::Interpolate,
                   {CombineSource::Texture, CombineSource::Primary, CombineSource::Primary}};
    stage.alpha = {CombineOperation::Replace, {CombineSource::Primary}};
}

} // namespace Corvane::EngineCore
