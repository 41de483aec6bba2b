// A counted reference to anything that can be drawn as a texture. Materials, the overrides of mesh instances and
// projectors all keep their maps in these. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Resource/Resource.h"

#include <optional>

namespace Corvane::EngineCore {

class GFXTexture;

// Files and scripts see these values.
enum class MapKind : uint8_t { None, Texture, TextureClip, RenderMap, Movie, PixelMap };

// Nothing for MapKind::None and for values that name no kind.
std::optional<Resource::Type> GetResourceType(MapKind kind);

class MapSlot {
public:
    MapSlot() = default;

    // The kind follows from the resource's type. Null, or a resource that is no map, gives an empty slot.
    MapSlot(Resource* source);
    template <class T>
    MapSlot(const Ref<T>& source) : MapSlot(source.Get())
    {}

    // Asks the resource factory for the map of that full name; empty when there is none.
    static MapSlot Load(MapKind kind, const String& name);

    explicit operator bool() const { return m_kind != MapKind::None; }
    bool operator==(const MapSlot& other) const { return GetResource() == other.GetResource(); }

    MapKind GetKind() const { return m_kind; }
    Resource* GetResource() const { return m_source.Get(); }

    // What to draw with at that time; may be null even if the slot is not empty.
    GFXTexture* GetTexture(float time) const;

    // The kinds whose pixels are rewritten at run time are sampled without mipmaps.
    bool IsDynamic() const { return m_kind >= MapKind::RenderMap; }

private:
    Ref<Resource> m_source;
    MapKind m_kind = MapKind::None;
};

} // namespace Corvane::EngineCore
