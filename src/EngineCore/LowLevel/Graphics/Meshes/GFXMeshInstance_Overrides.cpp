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
    return MakeRoom(m_overrides, subset);
}

void GFXMeshInstance::SetOverriddenEmissive(uint32_t subset, GFXColor color)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].emissive = color;
}

void GFXMeshInstance::SetOverriddenAmbient(uint32_t subset, GFXColor color)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].ambient = color;
}

void GFXMeshInstance::SetOverriddenDiffuse(uint32_t subset, GFXColor color)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].diffuse = color;
}

void GFXMeshInstance::SetOverriddenSpecular(uint32_t subset, GFXColor color)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].specular = color;
}

void GFXMeshInstance::SetOverriddenOpacity(uint32_t subset, float opacity, float factor)
{
    if (!ReserveOverriddenParams(subset))
        return;
    m_overrides[subset].opacity = Math::Clamp01(opacity);
    m_overrides[subset].opacityFactor = Math::Clamp01(factor);
}

void GFXMeshInstance::SetOverriddenAlphaRef(uint32_t subset, float alphaRef, float factor)
{
    if (!ReserveOverriddenParams(subset))
        return;
    m_overrides[subset].alphaRef = Math::Clamp01(alphaRef);
    m_overrides[subset].alphaRefFactor = Math::Clamp01(factor);
}

void GFXMeshInstance::SetOverriddenEffectIntensity(uint32_t subset, float intensity, float factor)
{
    if (!ReserveOverriddenParams(subset))
        return;
    m_overrides[subset].effectIntensity = Math::Clamp01(intensity);
    m_overrides[subset].effectIntensityFactor = Math::Clamp01(factor);
}

void GFXMeshInstance::SetOverriddenMap(uint32_t subset, MaterialMap map, MapSlot source)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].maps[size_t(map)] = std::move(source);
}

void GFXMeshInstance::SetAdditionalBaseMapUVOffset(uint32_t subset, Vector2 offset)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].baseMapUV.offset = offset;
}

void GFXMeshInstance::SetAdditionalBaseMapUVScale(uint32_t subset, Vector2 scale)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].baseMapUV.scale = scale;
}

void GFXMeshInstance::SetAdditionalBaseMapUVRotation(uint32_t subset, Vector3 rotation)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].baseMapUV.rotation = rotation;
}

void GFXMeshInstance::SetAdditionalEffectMapUVOffset(uint32_t subset, Vector2 offset)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].effectMapUV.offset = offset;
}

void GFXMeshInstance::SetAdditionalEffectMapUVScale(uint32_t subset, Vector2 scale)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].effectMapUV.scale = scale;
}

void GFXMeshInstance::SetAdditionalEffectMapUVRotation(uint32_t subset, Vector3 rotation)
{
    if (ReserveOverriddenParams(subset))
        m_overrides[subset].effectMapUV.rotation = rotation;
}

} // namespace Corvane::EngineCore
