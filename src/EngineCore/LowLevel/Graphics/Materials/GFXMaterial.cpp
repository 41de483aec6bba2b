#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {

Ref<Resource> GFXMaterial::Create()
{
    Ref<GFXMaterial> material = MakeRef<GFXMaterial>();
    if (!material)
        Log::Error(LogCategory::None, "Not enougth memory to allocate material");
    return material;
}

GFXMaterial::GFXMaterial() : Resource(kType)
{
    SetSavable(true);
}

bool GFXMaterial::UseColorOrAlphaBlending() const
{
    if (m_opacity != 255 || m_switches.HasAny({MaterialFlag::Additive, MaterialFlag::FresnelOpacityRising}))
        return true;
    const GFXTexture* base = GetBaseMap(0.0f);
    return base && base->HasAlphaChannel() && m_alphaMode == AlphaMode::Blend;
}

void GFXMaterial::SetMap(MaterialMap map, MapSlot source)
{
    const bool takesEveryKind = map == MaterialMap::Base || map == MaterialMap::Effect;
    m_maps[size_t(map)] = takesEveryKind || !source.IsDynamic() ? std::move(source) : MapSlot();
}

bool GFXMaterial::Reload()
{
    m_maps = {};
    DestroyBaseMapTextureMappingModifier();
    DestroyEffectMapTextureMappingModifier();
    return Load();
}

bool GFXMaterial::GetReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    for (const MapSlot& map : m_maps)
        added |= search.Visit(map.GetResource());
    return added;
}

} // namespace Corvane::EngineCore
