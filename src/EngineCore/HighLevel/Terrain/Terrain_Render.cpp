// The frame step: the chunk tree's level of detail, then each vegetation layer's instances, from the farthest chunk to
// the nearest.
#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

#include <algorithm>
#include <cmath>
#include <compare>

namespace Corvane::EngineCore {

namespace {

// 255 for the size factor and 127 for the orientation.
constexpr float kAnchorScale = 1.0f / (255.0f * 127.0f);

// The radius within which an instance is drawn: of its quad, or of its model's mesh. None for a model without one.
std::optional<float> GetInstanceRadius(const TerrainVegetationLayer& layer)
{
    if (layer.kind == uint8_t(TerrainVegetationLayer::Kind::Billboards))
        return std::sqrt(layer.size.x * layer.size.x + layer.size.y * layer.size.y);
    const Object* object = layer.model ? layer.model->GetDefaultObject() : nullptr;
    const auto* shape =
        object && object->HasType(ObjectType::Shape) ? object->GetAttributes<ObjectShapeAttributes>() : nullptr;
    const GFXMeshInstance* instance = shape ? shape->GetMeshInstance() : nullptr;
    if (!instance || !instance->GetMesh())
        return std::nullopt;
    return instance->GetMesh()->GetBoundingSphere().radius;
}

} // namespace

void Terrain::Render(Object* camera)
{
    const auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    if (!camera)
        return;
    m_chunkTree.UpdateActiveNodes(camera);
    if (m_vegetationLayers.IsEmpty() || !view)
        return;

    for (TerrainVegetationLayer& layer : m_vegetationLayers)
        layer.instances.RemoveAll();
    const Vector3 eye = camera->GetTransform().GetTranslation(Space::Global);
    const Frustum& frustum = view->GetFrustum();
    const SceneSectorManager* sectors = m_ownerScene ? &m_ownerScene->GetSectorManager() : nullptr;
    const int32_t eyeSector = sectors ? sectors->GetSectorAt(eye) : -1;

    m_sortedChunks.RemoveAll();
    for (uint32_t c = 0; c < m_chunks.GetCount(); ++c) {
        const Object* object = m_chunks[c].object.Get();
        if (!object || (sectors && !sectors->AreSectorsMutuallyVisible(object->GetSector(), eyeSector)))
            continue;
        const Frustum::Containment containment = frustum.Classify(m_chunks[c].box);
        if (containment == Frustum::Containment::Outside)
            continue;
        m_sortedChunks.Add(
            {object->SqrDistTo(eye), containment == Frustum::Containment::Inside ? kInsideFrustum : 0u, c});
    }
    std::sort(m_sortedChunks.begin(), m_sortedChunks.end(), [](const SortedChunk& a, const SortedChunk& b) {
        return std::strong_order(b.sqrDistance, a.sqrDistance) < 0;
    });

    for (const SortedChunk& sorted : m_sortedChunks)
        AddVegetationInstances(sorted, eye, frustum);
}

void Terrain::AddVegetationInstances(const SortedChunk& sorted, const Vector3& eye, const Frustum& frustum)
{
    TerrainChunk& chunk = m_chunks[sorted.chunkIndex];
    const Vector3 position = chunk.object->GetTransform().GetTranslation(Space::Global);
    const bool inside = (sorted.flags & kInsideFrustum) != 0;
    for (uint32_t j = 0; j < chunk.vegetation.GetCount(); ++j) {
        const uint32_t key = chunk.vegetation.GetKeyAt(j);
        // Keys come from the file and may name no layer.
        if (key >= m_vegetationLayers.GetCount())
            continue;
        TerrainVegetationLayer& layer = m_vegetationLayers[key];
        const float reach = layer.viewDistance;
        const float fadeStart = reach * reach * 0.5f;
        const float fadeScale = Math::InvIfNotNull(fadeStart);
        const std::optional<float> radius = GetInstanceRadius(layer);
        if (!radius)
            continue;
        const float nearest = std::max(eye.DistTo(position) - chunk.box.min.DistTo(chunk.box.max) * 0.5f, 0.0f);
        if (nearest > reach)
            continue;

        chunk.SortEntityAnchors(eye, j);
        for (const TerrainChunk::EntityAnchor& anchor : chunk.vegetation.GetAt(j).anchors) {
            const Vector3 at = anchor.position + position;
            const float d2 = eye.SqrDistTo(at);
            if (d2 > reach * reach || (!inside && !frustum.IsInside(at, 2 * *radius)))
                continue;
            if (layer.instances.Emplace() == kNoIndex)
                continue;
            VegetationElement& element = layer.instances.GetLast();
            const float s = float(anchor.color.GetA()) * kAnchorScale;
            const auto& o = anchor.orientation;
            const float width = s * layer.size.x;
            const float height = s * layer.size.y;
            element.transform = Matrix44::FromRows({width * o[0], width * o[1], width * o[2]},
                                                   {height * o[3], height * o[4], height * o[5]},
                                                   {width * o[6], width * o[7], width * o[8]}, at);
            element.color = anchor.color;
            element.color.SetAF(d2 <= fadeStart ? 1.0f : 1.0f + (fadeStart - d2) * fadeScale);
        }
    }
}

} // namespace Corvane::EngineCore
