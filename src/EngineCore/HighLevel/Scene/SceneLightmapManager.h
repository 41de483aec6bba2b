// The precomputed light of a scene's shapes, one image for each object. Loading turns each into a texture of the
// object's mesh instance. The scene owns it. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {

class File;
class GFXMeshInstance;
class Scene;

class SceneLightmapManager {
public:
    // Files hold these values. Any other means one byte a texel, which is carried but never drawn.
    enum class Format : uint8_t { RGB, RGB565 };

    struct Lightmap {
        Format format = Format::RGB;
        uint16_t width = 0;
        uint16_t height = 0;
        Array<uint8_t> pixels = {}; // kept in the editor only, so a scene saved by a player loses its lightmaps
        Ref<GFXTexture> texture = {};
    };

    void SetScene(Scene* scene) { m_scene = scene; }

    // False unless the object has a mesh and all the texels are there.
    bool SetLightmap(uint32_t objectID, Format format, uint16_t width, uint16_t height,
                     std::span<const uint8_t> texels);
    const Lightmap* GetLightmap(uint32_t objectID) const { return m_lightmaps.Get(objectID); }
    uint32_t GetLightmapCount() const { return m_lightmaps.GetCount(); }
    // The mesh instances keep their textures.
    void RemoveLightmap(uint32_t objectID);
    void RemoveAllLightmaps();
    // Removes those whose object is gone, or has no light-map coordinates.
    void PruneLightmaps();

    [[nodiscard]] bool Load(File& file);
    // Prunes first.
    [[nodiscard]] bool Save(File& file);

private:
    // Null unless it has a mesh.
    GFXMeshInstance* FindMeshInstance(uint32_t objectID) const;
    void LoadEntry(File& file, uint8_t version);

    Scene* m_scene = nullptr;
    IntegerHashTable<Lightmap> m_lightmaps;
};

} // namespace Corvane::EngineCore
