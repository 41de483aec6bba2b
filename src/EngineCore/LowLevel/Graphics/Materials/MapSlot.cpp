#include "EngineCore/LowLevel/Graphics/Materials/MapSlot.h"

#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureClip.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

constexpr std::pair<MapKind, Resource::Type> kResourceTypes[] = {
    {MapKind::Texture, Resource::Type::Texture},     {MapKind::TextureClip, Resource::Type::TextureClip},
    {MapKind::RenderMap, Resource::Type::RenderMap}, {MapKind::Movie, Resource::Type::Movie},
    {MapKind::PixelMap, Resource::Type::PixelMap},
};

} // namespace

std::optional<Resource::Type> GetResourceType(MapKind kind)
{
    for (const auto& [candidate, type] : kResourceTypes) {
        if (candidate == kind)
            return type;
    }
    return std::nullopt;
}

MapSlot::MapSlot(Resource* source)
{
    for (const auto& [kind, type] : kResourceTypes) {
        if (source && source->GetType() == type) {
            m_source = source;
            m_kind = kind;
        }
    }
}

MapSlot MapSlot::Load(MapKind kind, const String& name)
{
    const std::optional<Resource::Type> type = GetResourceType(kind);
    return type ? MapSlot(Resource::GetFactory().GetResource(*type, name)) : MapSlot();
}

GFXTexture* MapSlot::GetTexture(float time) const
{
    switch (m_kind) {
    case MapKind::Texture: return static_cast<GFXTexture*>(m_source.Get());
    case MapKind::TextureClip: return static_cast<GFXTextureClip&>(*m_source).GetFrameAtTime(time);
    case MapKind::RenderMap: return static_cast<GFXRenderMap&>(*m_source).GetColorTexture();
    case MapKind::Movie: return static_cast<MOVMovie&>(*m_source).GetTexture();
    case MapKind::PixelMap: return static_cast<GFXPixelMap&>(*m_source).GetTexture();
    case MapKind::None: break;
    }
    return nullptr;
}

} // namespace Corvane::EngineCore
