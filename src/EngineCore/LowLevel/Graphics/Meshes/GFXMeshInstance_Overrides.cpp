#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

// A record that was only added to make room holds 0 in these two, with a factor of 0 that keeps them from mattering.
const GFXMeshInstance::OverriddenParams GFXMeshInstance::kNoOverrides = [] {
    OverriddenParams params;
    params.opacity = 1.0f;
    params.effectIntensity = 1.0f;
    return params;
}();

bool GFXMeshInstance::ReserveOverriddenParams(uint32_t subset)
{
    Lists* lists = MakeLists();
    return lists && MakeRoom(lists->overrides, subset);
}

void GFXMeshInstance::SetOverriddenEmissive(uint32_t subset, GFXColor color)
{
    if (ReserveOverriddenParams(subset))
        m_lists->overrides[subset].emissive = color;
}

void GFXMeshInstance::SetOverriddenAmbient(uint32_t subset, GFXColor color)
{
    if (ReserveOverriddenParams(subset))
        m_lists->overrides[subset].ambient = color;
}

void GFXMeshInstance::SetOverriddenDiffuse(uint32_t subset, GFXColor color)
{
    if (ReserveOverriddenParams(subset))
        m_lists->overrides[subset].diffuse = color;
}

void GFXMeshInstance::SetOverriddenSpecular(uint32_t subset, GFXColor color)
{
    if (ReserveOverriddenParams(subset))
        m_lists->overrides[subset].specular = color;
}

void GFXMeshInstance::SetOverriddenValueAndFactor(uint32_t subset, float OverriddenParams::*valueField,
                                                  float OverriddenParams::*factorField, float value, float factor)
{
    if (!ReserveOverriddenParams(subset))
        return;
    m_lists->overrides[subset].*valueField = Math::Clamp01(value);
    m_lists->overrides[subset].*factorField = Math::Clamp01(factor);
}

void GFXMeshInstance::SetOverriddenOpacity(uint32_t subset, float opacity, float factor)
{
    SetOverriddenValueAndFactor(subset, &OverriddenParams::opacity, &OverriddenParams::opacityFactor, opacity, factor);
}

void GFXMeshInstance::SetOverriddenAlphaRef(uint32_t subset, float alphaRef, float factor)
{
    SetOverriddenValueAndFactor(subset, &OverriddenParams::alphaRef, &OverriddenParams::alphaRefFactor, alphaRef,
                                factor);
}

void GFXMeshInstance::SetOverriddenEffectIntensity(uint32_t subset, float intensity, float factor)
{
    SetOverriddenValueAndFactor(subset, &OverriddenParams::effectIntensity, &OverriddenParams::effectIntensityFactor,
                                intensity, factor);
}

void GFXMeshInstance::SetOverriddenMap(uint32_t subset, MaterialMap map, MapSlot source)
{
    if (ReserveOverriddenParams(subset))
        m_lists->overrides[subset].maps[size_t(map)] = std::move(source);
}

void GFXMeshInstance::SetAdditionalBaseMapUVOffset(uint32_t subset, Vector2 offset)
{
    SetAdditionalMapUV(subset, &OverriddenParams::baseMapUV, &OverriddenParams::UVTransform::offset, offset);
}

void GFXMeshInstance::SetAdditionalBaseMapUVScale(uint32_t subset, Vector2 scale)
{
    SetAdditionalMapUV(subset, &OverriddenParams::baseMapUV, &OverriddenParams::UVTransform::scale, scale);
}

void GFXMeshInstance::SetAdditionalBaseMapUVRotation(uint32_t subset, Vector3 rotation)
{
    SetAdditionalMapUV(subset, &OverriddenParams::baseMapUV, &OverriddenParams::UVTransform::rotation, rotation);
}

void GFXMeshInstance::SetAdditionalEffectMapUVOffset(uint32_t subset, Vector2 offset)
{
    SetAdditionalMapUV(subset, &OverriddenParams::effectMapUV, &OverriddenParams::UVTransform::offset, offset);
}

void GFXMeshInstance::SetAdditionalEffectMapUVScale(uint32_t subset, Vector2 scale)
{
    SetAdditionalMapUV(subset, &OverriddenParams::effectMapUV, &OverriddenParams::UVTransform::scale, scale);
}

void GFXMeshInstance::SetAdditionalEffectMapUVRotation(uint32_t subset, Vector3 rotation)
{
    SetAdditionalMapUV(subset, &OverriddenParams::effectMapUV, &OverriddenParams::UVTransform::rotation, rotation);
}

} // namespace Corvane::EngineCore
