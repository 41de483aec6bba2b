// Draws render lists: each entry with its lights, projectors, fog and overrides, and runs of small unlit ones together.
// Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/HighLevel/Rendering/RenderInfo.h"
#include "EngineCore/HighLevel/Rendering/SceneLighting.h"
#include "EngineCore/HighLevel/Rendering/ScenePass.h"
#include "EngineCore/HighLevel/Rendering/ShapeBatch.h"

namespace Corvane::EngineCore {

class ShapeRenderer {
public:
    enum class ListKind : uint8_t { Opaque, Blended };

    struct FlatStyle {
        GFXColor color;
        bool outlinePass = false;
        bool vertexColors = false;
        bool colorAsDiffuse = false; // rather than emissive
        bool halfScreenSize = false; // for a coarser level of detail
        bool depthWrite = false;
        float depthBias = 0;
        GFXVertexBuffer* colors = nullptr; // in place of the instance's
    };

    explicit ShapeRenderer(GFXDevice& device);

    bool HasResources() const { return m_outlineMaterial && m_flatMaterial; }

    // The device holds the pass's camera, fog and ambient colour.
    void DrawList(const ScenePass& pass, const SceneLighting& lighting, std::span<const RenderInfo> list,
                  ListKind kind);
    // Takes what the lists left off the device.
    void CleanUp();

    // The whole mesh in one colour, for the editor's overlays.
    bool DrawObjectFlat(const Object& camera, const Object& object, const FlatStyle& style);

private:
    class ListDrawer;

    GFXDevice& m_device;
    Ref<GFXMaterial> m_outlineMaterial;
    Ref<GFXMaterial> m_flatMaterial;
    ShapeBatch m_batch;
};

} // namespace Corvane::EngineCore
