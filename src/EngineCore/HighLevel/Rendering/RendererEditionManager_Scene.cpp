// What belongs to the scene rather than to one object: the navigation grid and the paths over it, the sectors, the
// names of tagged objects, and the terrain's selected chunks, painted layers and roads.
#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Object/NAVController.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/HighLevel/Rendering/RendererEditionManager.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/SceneNavigationManager.h"
#include "EngineCore/HighLevel/Scene/SceneObjectIterator.h"
#include "EngineCore/HighLevel/Scene/SceneSectorManager.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"

namespace Corvane::EngineCore {

namespace {

using NodeFlag = SceneNavigationManager::NodeFlag;

constexpr uint8_t kSectorOpacity = 51;
constexpr GFXColor kPathColor{0xFF00FFFF};
constexpr GFXColor kTagColor{0xFFFFFFFF};
constexpr float kTagHalfHeight = 0.025f;
constexpr uint32_t kLayerPainting = 4;
constexpr GFXColor kChunkColor{0x218851FF};
constexpr GFXColor kMaskColor{0x000000C0};
constexpr float kMaskDepthBias = 1;
constexpr GFXColor kRoadAcrossColor{0x8080807F};
constexpr GFXColor kRoadSideColor{0x808022FF};
constexpr GFXColor kControlPolygonColor{0x802280FF};
constexpr GFXColor kRoadCurveColor{0x228080FF};
constexpr GFXColor kControlPointColor{0x8022807F};
constexpr float kControlPointRadius = 0.05f;
constexpr GFXColor kRoadPointColor{0x800000FF};
constexpr float kRoadPointRadius = 0.2f;
constexpr uint32_t kSegmentsPerSpan = 8;

// The points that the device takes in one call.
constexpr size_t kPointBatch = 64;

struct NodeGroup {
    bool (*takes)(const SceneNavigationManager::Node& node);
    GFXColor color;
    float pointSize;
};

bool IsMarked(const SceneNavigationManager::Node& node)
{
    return (node.editorMark & 1) != 0;
}

// Each node falls in at most one group; the unmarked ones by their flags.
constexpr std::array<NodeGroup, 5> kNodeGroups{{
    {[](const auto& node) { return IsMarked(node); }, GFXColor{0xFF0000FF}, 5},
    {[](const auto& node) { return !IsMarked(node) && node.IsInUse(); }, GFXColor{0xFF00FFFF}, 7},
    {[](const auto& node) { return !IsMarked(node) && !node.IsInUse() && node.IsDisabled(); }, GFXColor{0x404040FF}, 3},
    {[](const auto& node) { return !IsMarked(node) && !node.IsOnBorder() && !node.IsInUse() && !node.IsDisabled(); },
     GFXColor{0xFFFF00FF}, 3},
    {[](const auto& node) { return !IsMarked(node) && node.IsOnBorder() && !node.IsInUse() && !node.IsDisabled(); },
     GFXColor{0x00FF00FF}, 5},
}};

// Catmull-Rom across the ground; the height goes straight from the first point to the second.
Vector3 PathPoint(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, float t)
{
    const float t2 = t * t;
    const float t3 = t2 * t;
    const auto spline = [&](float a, float b, float c, float d) {
        return 0.5f * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3);
    };
    return {spline(p0.x, p1.x, p2.x, p3.x), p1.y + (p2.y - p1.y) * t, spline(p0.z, p1.z, p2.z, p3.z)};
}

// Across the way, on the ground.
Vector3 SideOf(const Vector3& from, const Vector3& to)
{
    return Vector3::UnitY().CrossProduct((to - from).Normalized());
}

} // namespace

void RendererEditionManager::DrawNavigationGrid()
{
    const SceneEditionManager* edition = m_scene->GetEditionManager();
    if (!edition || !edition->IsFlagSet(kShowNavigation))
        return;
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.SetMaterial(&GetMaterial(Material::GreenGlowing));
    m_device.GetInputs().fog.enabled = false;
    m_device.RemoveAllLights();
    m_device.GetInputs().jointMatrices.RemoveAll();
    m_device.SetModelMatrix(Matrix44::Identity(), nullptr);

    const std::span<const SceneNavigationManager::Node> nodes = m_scene->GetNavigationManager().GetNodes();
    std::array<Vector3, kPointBatch> batch;
    for (const NodeGroup& group : kNodeGroups) {
        size_t count = 0;
        for (const SceneNavigationManager::Node& node : nodes) {
            if (!group.takes(node))
                continue;
            batch[count++] = node.position;
            if (count == batch.size()) {
                m_device.DrawPoints(batch, group.color, group.pointSize);
                count = 0;
            }
        }
        m_device.DrawPoints(std::span(batch).first(count), group.color, group.pointSize);
    }

    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(kAllObjectTypes); object; object = objects.GetNextObject()) {
        if (object->HasController(ObjectControllerType::Navigation))
            DrawNavigationPath(*object);
    }
}

void RendererEditionManager::DrawNavigationPath(const Object& object)
{
    const SceneEditionManager* edition = m_scene->GetEditionManager();
    const auto* walker = object.GetController<NAVController>();
    if (!edition || !edition->IsFlagSet(kShowNavigation) || !walker)
        return;
    const SceneNavigationManager& navigation = m_scene->GetNavigationManager();
    const std::span<const uint32_t> path = walker->GetPath();
    const auto at = [&](size_t i) -> const Vector3* {
        const SceneNavigationManager::Node* node = navigation.GetNodeAt(path[i]);
        return node ? &node->position : nullptr;
    };
    for (size_t i = 1; i < path.size(); ++i) {
        const Vector3* p1 = at(i - 1);
        const Vector3* p2 = at(i);
        const Vector3* p0 = i == 1 ? p1 : at(i - 2);
        const Vector3* p3 = i == path.size() - 1 ? p2 : at(i + 1);
        if (!p0 || !p1 || !p2 || !p3)
            continue;
        for (int step = 0; step < 5; ++step) {
            const float t = 0.2f * float(step);
            AddLineQuery(PathPoint(*p0, *p1, *p2, *p3, t), PathPoint(*p0, *p1, *p2, *p3, t + 0.2f), kPathColor);
        }
    }
}

void RendererEditionManager::DrawSectorBox(const Box& box)
{
    Matrix44 model;
    model.Set(box.GetCenter(), Quaternion(), box.GetSize());
    DrawSymbolMesh(Mesh::QueryBox, model);
}

void RendererEditionManager::DrawSectors()
{
    const SceneEditionManager* edition = m_scene->GetEditionManager();
    if (!edition || !edition->IsFlagSet(kShowSectors))
        return;
    const SceneSectorManager& sectors = m_scene->GetSectorManager();
    const std::span<const SceneSectorManager::Sector> all = sectors.GetSectors();

    m_sectorScratch.RemoveAll();
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.GetInputs().fog.enabled = false;
    m_device.RemoveAllLights();
    m_device.GetInputs().jointMatrices.RemoveAll();

    const auto faintly = [&](Material which, auto draw) {
        GFXMaterial& material = BindSymbolMaterial(which, kSectorOpacity);
        const bool twoSided = material.Has(MaterialFlag::TwoSided);
        const bool lit = material.Has(MaterialFlag::DynamicLighting);
        material.Set(MaterialFlag::TwoSided, true);
        material.Set(MaterialFlag::DynamicLighting, false);
        draw();
        material.SetOpacity(255);
        material.Set(MaterialFlag::TwoSided, twoSided);
        material.Set(MaterialFlag::DynamicLighting, lit);
    };
    // Each sector once, however many of the selection lie in it.
    const auto drawOnce = [&](int32_t sector) {
        if (sector < 0 || size_t(sector) >= all.size() || m_sectorScratch.Search(sector) != kNoIndex)
            return;
        DrawSectorBox(all[size_t(sector)].box);
        m_sectorScratch.Add(sector);
    };

    faintly(Material::GreenGlowing, [&] {
        const Terrain* terrain = m_scene->GetTerrain();
        if (terrain && edition->GetSelectionCount() > 0) {
            for (uint32_t i = 0; i < edition->GetSelectionCount(); ++i) {
                const uint32_t chunk = edition->GetSelectionAt(i);
                if (const Object* object =
                        chunk < terrain->GetChunkCount() ? terrain->GetChunkAt(chunk).object.Get() : nullptr)
                    drawOnce(object->GetSector());
            }
        } else if (edition->GetSelectedObjectCount() > 0) {
            for (const Object* object = edition->GetFirstObject(kAllObjectTypes, false); object;
                 object = edition->GetNextObject(object, kAllObjectTypes, false))
                drawOnce(object->GetSector());
        } else {
            for (const SceneSectorManager::Sector& sector : all) {
                if (sector.IsLeaf())
                    DrawSectorBox(sector.box);
            }
        }
    });
    m_sectorScratch.RemoveAll();

    faintly(Material::TealGlowing, [&] { DrawSectorBox(sectors.GetBoundingBox()); });
}

void RendererEditionManager::DrawTagLabels()
{
    const SceneEditionManager* edition = m_scene->GetEditionManager();
    const Object* camera = m_scene->GetCurrentCamera();
    const auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    if (!edition || !edition->IsFlagSet(kShowTags) || !view)
        return;
    for (uint32_t i = 0; i < m_scene->GetTaggedObjectCount(); ++i) {
        const Object* object = m_scene->GetTaggedObjectAt(i);
        if (!object || !edition->IsObjectShown(*object))
            continue;
        const Vector3 center = object->GetBoundingBox().GetCenter();
        if (!view->GetFrustum().IsInside(center, 0))
            continue;
        const Vector3 seen = view->ProjectPoint(center);
        // The tag table outlives the pass, so the text may be kept by pointer.
        AddTextQuery(m_scene->GetTaggedObjectTagAt(i).CStr(), {seen.x, seen.y}, kTagHalfHeight, kTagColor);
    }
}

void RendererEditionManager::DrawTerrainEdition()
{
    const SceneEditionManager* edition = m_scene->GetEditionManager();
    Terrain* terrain = m_scene->GetTerrain();
    if (!edition || !terrain)
        return;
    const SceneEditionManager::Tools& tools = edition->GetTools();

    for (const uint32_t chunk : tools.selectedChunks) {
        if (chunk < terrain->GetChunkCount()) {
            const Box& box = terrain->GetChunkAt(chunk).box;
            AddBoundsCornersQuery(box.min, box.max, kChunkColor);
        }
    }
    if (edition->GetEditionMode() == kLayerPainting)
        DrawLayerMasks(*terrain, *edition);
    if (tools.selectedRoads.IsEmpty())
        return;
    for (const uint32_t road : tools.selectedRoads) {
        if (road < terrain->GetRoadLayerCount())
            DrawRoad(terrain->GetRoadLayerAt(road));
    }
    for (const uint32_t packed : tools.selectedPoints) {
        const SceneEditionManager::PointAddress address = SceneEditionManager::UnpackPoint(packed);
        if (const std::optional<Vector3> point =
                terrain->GetRoadPointPosition(address.road, address.curve, address.point))
            AddSphereQuery(*point, kRoadPointRadius, kRoadPointColor);
    }
}

// Each chunk's mesh in a grey as bright as half its mask. The mask is written into a colour buffer per chunk drawn,
// which later passes reuse.
void RendererEditionManager::DrawLayerMasks(Terrain& terrain, const SceneEditionManager& edition)
{
    const uint8_t resolution = terrain.GetNodeGridResolution();
    if (resolution != 8 && resolution != 16 && resolution != 32)
        return;
    const SceneEditionManager::Tools& tools = edition.GetTools();
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.GetInputs().jointMatrices.RemoveAll();
    m_device.RemoveAllLights();

    uint32_t drawn = 0;
    for (const uint32_t layer : tools.selectedLayers) {
        if (layer >= terrain.GetMaterialLayerCount())
            continue;
        const TerrainMaskTable& masks = terrain.GetMaterialLayerAt(layer).coverage.masks;
        for (const uint32_t chunk : tools.selectedChunks) {
            const TerrainMaskMap* mask = chunk < terrain.GetChunkCount() ? masks.Get(chunk) : nullptr;
            const Object* object = mask ? terrain.GetChunkAt(chunk).object.Get() : nullptr;
            const auto* shape = object ? object->GetAttributes<ObjectShapeAttributes>() : nullptr;
            const GFXMeshInstance* instance = shape ? shape->GetMeshInstance() : nullptr;
            const GFXMesh* mesh = instance ? instance->GetMesh() : nullptr;
            const GFXMeshSubset* subset = mesh ? mesh->GetSubset(0) : nullptr;
            const GFXVertexBuffer* vertices = subset ? subset->GetVB() : nullptr;
            if (!vertices)
                continue;
            GFXVertexBuffer* colors = GetMaskColorBuffer(drawn, vertices->GetVertexCount());
            if (!colors || !colors->Lock(LockMode::Write))
                continue;
            WriteMaskColors(*mask, resolution, *colors);
            colors->Unlock();
            if (const Object* camera = m_scene->GetCurrentCamera(); m_renderer && camera) {
                m_renderer->GetShapeRenderer().DrawObjectFlat(
                    *camera, *object,
                    {.color = kMaskColor, .vertexColors = true, .depthBias = kMaskDepthBias, .colors = colors});
            }
            ++drawn;
        }
    }
}

// A buffer of another chunk's size is made anew: its vertices would not match this mesh's.
GFXVertexBuffer* RendererEditionManager::GetMaskColorBuffer(uint32_t index, uint32_t vertexCount)
{
    if (index < m_maskColorBuffers.GetCount() && m_maskColorBuffers[index] &&
        m_maskColorBuffers[index]->GetVertexCount() == vertexCount)
        return m_maskColorBuffers[index];
    Ref<GFXVertexBuffer> buffer = GFXVertexBuffer::Create(GFXVertexFormat::Color, BufferUsage::Dynamic, vertexCount);
    if (!buffer)
        return nullptr;
    if (index < m_maskColorBuffers.GetCount())
        m_maskColorBuffers[index] = buffer;
    else if (m_maskColorBuffers.Add(buffer) == kNoIndex)
        return nullptr;
    return buffer.Get();
}

// The chunk meshes of resolutions 8, 16 and 32 have 9, 17 or 33 vertices to a side; several cells of a finer mask land
// on one vertex, and the last of them wins. A cell whose vertex the buffer lacks is left out.
void RendererEditionManager::WriteMaskColors(const TerrainMaskMap& mask, uint8_t resolution, GFXVertexBuffer& colors)
{
    const uint32_t count = colors.GetVertexCount();
    const auto put = [&](uint32_t vertex, uint8_t value) {
        const uint8_t grey = value / 2;
        if (vertex < count)
            colors.SetColorRGBA(vertex, GFXColor::FromBytes(grey, grey, grey, grey));
    };
    const uint32_t n = mask.GetSize();
    if (n == 0) {
        // An empty mask stands for one that covers everything.
        for (uint32_t vertex = 0; vertex < count; ++vertex)
            put(vertex, 255);
        return;
    }
    const std::span<const uint8_t> values = mask.GetValues();
    for (uint32_t row = 0; row < n; ++row) {
        for (uint32_t column = 0; column < n; ++column) {
            const uint8_t value = values[n * row + column];
            switch (resolution) {
            case 8: put((row / 4) * 9 + column / 4, value); break;
            case 16: put((row / 2) * 17 + column / 2, value); break;
            default: put(column + 33 * row, value); break;
            }
        }
    }
}

// Each curve in eight segments a span, with the road's edges and its cross lines, its control polygon and points.
void RendererEditionManager::DrawRoad(const TerrainRoadLayer& road)
{
    const float w = road.GetHalfWidth();
    for (const Curve3& curve : road.curves) {
        const uint32_t points = curve.GetPointCount();
        const uint32_t segments = points >= 2 ? kSegmentsPerSpan * (points - 1) : 0;
        const float f = segments ? 1.0f / float(segments) : 0.0f;
        for (uint32_t i = 1; i <= segments; ++i) {
            const Vector3 p = curve.Evaluate(f * float(i - 1));
            const Vector3 q = curve.Evaluate(f * float(i));
            const Vector3 side = SideOf(p, q);
            const Vector3 nextSide = i == segments ? side : SideOf(q, curve.Evaluate(f * float(i + 1)));
            const Vector3 left = p - side * w;
            const Vector3 right = p + side * w;
            AddLineQuery(left, right, kRoadAcrossColor);
            AddLineQuery(left, q - nextSide * w, kRoadSideColor);
            AddLineQuery(right, q + nextSide * w, kRoadSideColor);
        }
        for (uint32_t i = 1; i < points; ++i)
            AddLineQuery(curve.GetPointAt(i - 1), curve.GetPointAt(i), kControlPolygonColor);
        for (uint32_t k = 0; k < segments; ++k)
            AddLineQuery(curve.Evaluate(f * float(k)), curve.Evaluate(f * float(k + 1)), kRoadCurveColor);
        for (uint32_t i = 0; i < points; ++i)
            AddSphereQuery(curve.GetPointAt(i), kControlPointRadius, kControlPointColor);
    }
}

} // namespace Corvane::EngineCore
