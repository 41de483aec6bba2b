// Texture stages: which texture, how it is sampled, and where its coordinates come from.
#include "EngineCore/LowLevel/Graphics/GFXDevice/DeviceResources.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawSetup.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"

namespace Corvane::EngineCore {
namespace {

using Mode = TextureMappingModifier::Mode;

// The planes that give s and t for a point, by the two axes of `space` that the mode picks.
Matrix44 MakePlanarGeneration(Mode mode, const Matrix44& space)
{
    const bool yz = mode == Mode::WorldPlanarYZ || mode == Mode::ObjectPlanarYZ;
    const bool xy = mode == Mode::WorldPlanarXY || mode == Mode::ObjectPlanarXY;
    Matrix44 planes = space.Transposed();
    const Matrix44 axes = planes;
    std::copy_n(&axes.m[yz ? 4 : 0], 4, &planes.m[0]);
    std::copy_n(&axes.m[xy ? 4 : 8], 4, &planes.m[4]);
    return planes;
}

Matrix44 MakeTextureMatrix(const Vector3& offset, const Vector3& scale, const Vector3& rotation)
{
    Matrix44 matrix = Matrix44::CreateScale(scale);
    if (!Math::IsNearZero(rotation.z)) {
        const Vector3 pivot{rotation.x, rotation.y, 0};
        matrix.Rotate(Quaternion::FromEulerAngles(0, 0, rotation.z));
        matrix = Matrix44::CreateTranslation(-pivot) * matrix * Matrix44::CreateTranslation(pivot);
    }
    matrix.SetTranslation(matrix.GetTranslation() + offset);
    return matrix;
}

} // namespace

const MapSlot& DrawSetup::GetMap(MaterialMap map) const
{
    const MapSlot& override = m_inputs.overrides.Map(map);
    return override || !m_inputs.material ? override : m_inputs.material->GetMap(map);
}

TextureStage& DrawSetup::BindStage(uint32_t index, const GFXTexture* texture)
{
    if (!texture || texture == m_inputs.textureBeingDrawn)
        texture = m_resources.GetWhiteTexture();
    TextureStage& stage = Context().stages[index];
    stage.texture = texture ? texture->GetDeviceHandle() : 0;
    stage.generation = ProgramTexGen::None;
    stage.useTextureMatrix = false;
    return stage;
}

void DrawSetup::SetupMapStage(MaterialMap map, uint32_t index)
{
    const MapSlot& slot = GetMap(map);
    const GFXTexture* texture = slot.GetTexture(m_inputs.time);
    TextureStage& stage = BindStage(index, texture);
    const GFXMaterial* material = m_inputs.material;
    if (!material)
        return;

    const bool mipmapped = texture && !slot.IsDynamic() && texture->GetMipLevelCount() > 1;
    SetupTextureStageFilter(stage, mipmapped);

    if (map == MaterialMap::Base) {
        SetupTextureCoordinates(material->GetBaseMapTextureMappingModifier(), m_inputs.overrides.baseMapUV, index);
    } else if (map == MaterialMap::Effect) {
        SetupTextureCoordinates(material->GetEffectMapTextureMappingModifier(), m_inputs.overrides.effectMapUV, index);
    } else if (map == MaterialMap::Normal && mipmapped) {
        // Steps in the normals would show as seams in the lighting.
        stage.sampler.filter = TextureFilter::Linear;
        stage.sampler.mipFilter = MipFilter::Linear;
    }
}

void DrawSetup::SetupLightMapStage(uint32_t index)
{
    const TextureFilter filter = m_inputs.options.pointLightMaps ? TextureFilter::Nearest : TextureFilter::Linear;
    BindStage(index, m_inputs.lightMapTexture).sampler = {TextureAddress::Clamp, TextureAddress::Clamp, filter};
    SetupTextureCoordinates(&m_inputs.lightMapModifier, {}, index);
}

void DrawSetup::SetupWhiteTextureStage(uint32_t index)
{
    BindStage(index, nullptr).sampler = {};
}

// A mode that has no name leaves the stage as the draw before had it.
void DrawSetup::SetupTextureStageFilter(TextureStage& stage, bool mipmapped) const
{
    Sampler& sampler = stage.sampler;
    switch (m_inputs.material->GetTextureAddressingMode()) {
    case TextureAddressing::Repeat: sampler.addressU = sampler.addressV = TextureAddress::Repeat; break;
    case TextureAddressing::Clamp: sampler.addressU = sampler.addressV = TextureAddress::Clamp; break;
    case TextureAddressing::Mirror: sampler.addressU = sampler.addressV = TextureAddress::Mirror; break;
    }

    struct Filtering {
        bool linear;
        MipFilter mipFilter;
    };
    static constexpr Filtering kFilterings[] = {
        {false, MipFilter::Nearest}, // NearestMipmapped
        {true, MipFilter::Nearest},  // Bilinear
        {true, MipFilter::Linear},   // Trilinear
        {false, MipFilter::None},    // Nearest
        {true, MipFilter::None},     // Linear
    };

    sampler.maxAnisotropy = m_inputs.options.maxAnisotropy;
    stage.lodBias = m_inputs.options.mipmapLodBias;
    const size_t mode = size_t(m_inputs.material->GetTextureFilteringMode());
    if (mode >= std::size(kFilterings))
        return;

    const Filtering& wanted = kFilterings[mode];
    const bool linear = wanted.linear && m_capabilities.linearFilteringEnabled;
    sampler.filter = linear ? TextureFilter::Linear : TextureFilter::Nearest;
    sampler.mipFilter = std::min(wanted.mipFilter, !mipmapped ? MipFilter::None
                                                   : linear   ? MipFilter::Linear
                                                              : MipFilter::Nearest);
    if (!wanted.linear)
        sampler.maxAnisotropy = 1;
    if (wanted.mipFilter == MipFilter::None)
        stage.lodBias = 0;
}

void DrawSetup::SetupTextureCoordinates(const TextureMappingModifier* modifier, const UVTransform& transform,
                                        uint32_t index)
{
    if (modifier)
        SetupCoordinateGeneration(modifier->mode, index);

    const bool animated = modifier && !modifier->animations.IsEmpty();
    if (!animated && transform.offset == Vector2() && transform.scale == Vector2(1, 1) &&
        Math::IsNearZero(transform.rotation.z))
        return;

    Vector3 offset{transform.offset.x, transform.offset.y, 0};
    Vector3 scale{transform.scale.x, transform.scale.y, 1};
    if (animated) {
        const float time = m_inputs.time;
        offset += {modifier->GetOffsetU(time), modifier->GetOffsetV(time), 0};
        scale *= Vector3(modifier->GetScaleU(time), modifier->GetScaleV(time), 1);
    }

    TextureStage& stage = Context().stages[index];
    stage.textureMatrix = MakeTextureMatrix(offset, scale, transform.rotation);
    stage.useTextureMatrix = true;
    if (index < kProgramCoordinateSetCount)
        vertexProgramStates.textureMatrix[index] = true;
}

void DrawSetup::SetupCoordinateGeneration(Mode mode, uint32_t index)
{
    TextureStage& stage = Context().stages[index];
    switch (mode) {
    case Mode::SphereMap: stage.generation = ProgramTexGen::SphereMap; break;
    case Mode::WorldPlanarXY:
    case Mode::WorldPlanarYZ:
    case Mode::WorldPlanarXZ:
        stage.generation = ProgramTexGen::ObjectLinear;
        stage.generationMatrix = MakePlanarGeneration(mode, m_inputs.model);
        break;
    case Mode::ObjectPlanarXY:
    case Mode::ObjectPlanarYZ:
    case Mode::ObjectPlanarXZ:
        stage.generation = ProgramTexGen::ObjectLinear;
        stage.generationMatrix = MakePlanarGeneration(mode, Matrix44::Identity());
        break;
    case Mode::ScreenProjection:
        stage.generation = ProgramTexGen::EyeLinear;
        stage.generationMatrix = MakeScreenProjection().Transposed();
        break;
    default: return;
    }
    if (index < kProgramCoordinateSetCount)
        vertexProgramStates.texGen[index] = stage.generation;
}

Matrix44 DrawSetup::MakeScreenProjection() const
{
    const Vector2 scale = m_inputs.renderAreaUVScale;
    const Vector2 offset = m_inputs.renderAreaUVOffset;
    const Matrix44 toArea =
        Matrix44::FromRows({scale.x, 0, 0}, {0, scale.y, 0}, Vector3::UnitZ(), {offset.x, offset.y, 0});
    const Matrix44 fromEye = m_inputs.projection * kClipToTexture * toArea;
    // Programs start from the position in view space.
    return m_capabilities.fixedFunctionPipeline ? m_inputs.model * m_inputs.view * fromEye : fromEye;
}

} // namespace Corvane::EngineCore
