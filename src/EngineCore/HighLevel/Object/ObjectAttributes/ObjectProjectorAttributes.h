// Makes an object throw a map, along its -Z axis, onto whatever its frustum reaches.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"
#include "EngineCore/LowLevel/Core/Math/Frustum.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Graphics/Materials/MapSlot.h"

namespace Corvane::EngineCore {

class GFXRenderMap;
class GFXTextureClip;
enum class ProjectorKind : uint8_t;

class ObjectProjectorAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Projector;

    // Files hold these values. All but the first choose the receivers.
    enum class Option : uint32_t {
        Orthographic = 0x01,
        ParentOnly = 0x02,
        ParentDescendantsOnly = 0x04,
        SkipsShapes = 0x08,
        SkipsTerrain = 0x10,
    };

    struct Lens {
        float minClipDistance = 0.1f;
        float maxClipDistance = 50.0f;
        float aspectRatio = 1.0f;       // divides a perspective projector's width, and multiplies an orthographic one's
        float fieldOfView = 0.5235988f; // half the vertical angle
        float orthographicSize = 2.0f;  // the whole height
    };

    explicit ObjectProjectorAttributes(Object& owner) : ObjectAttributes(owner) {}

    Flags<Option> GetOptions() const { return m_options; }
    bool HasOption(Option option) const { return m_options.Has(option); }
    ProjectorKind GetBlendKind() const { return m_blendKind; }
    // Its alpha is the opacity.
    GFXColor GetColor() const { return m_color; }
    void SetColor(GFXColor color) { m_color = color; }

    const Lens& GetLens() const { return m_lens; }
    void SetFieldOfView(float angle);
    void SetMinClipDistance(float distance);
    void SetMaxClipDistance(float distance);
    void UpdateProjectionMatrix();
    const Matrix44& GetProjectionMatrix() const { return m_projection; }
    // In global space, as of the object's last update.
    const Frustum& GetFrustum() const { return m_frustum; }

    const MapSlot& GetMap() const { return m_map; }
    // The map's kind, or the stored one when the map could not be loaded.
    MapKind GetMapKind() const { return m_mapKind; }
    void SetMap(MapSlot map);
    void ClearMap() { SetMap({}); }
    void SetMapTexture(GFXTexture* texture);
    void SetMapTextureClip(GFXTextureClip* clip);
    void SetMapRenderMap(GFXRenderMap* map);
    void SetMapMovie(Resource* movie) { SetMap(movie); }
    void SetMapPixelMap(Resource* map) { SetMap(map); }

    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    bool Copy(const Object& source) override;
    bool SearchReferencedResources(ResourceSearch& search) const override;
    bool ComputeBoundingBox(Box& box) const override;
    void OnObjectChanged() override { UpdateProjectionMatrix(); }
    void OnObjectUpdate() override { UpdateFrustum(); }

private:
    void TransferFields(File& file);
    void UpdateFrustum();
    void OnLensChanged();

    Flags<Option> m_options;
    Lens m_lens;
    GFXColor m_color{0x7F7F7FFF};
    ProjectorKind m_blendKind{};
    MapKind m_mapKind = MapKind::None;
    MapSlot m_map;
    Matrix44 m_projection;
    Frustum m_frustum;
};

} // namespace Corvane::EngineCore
