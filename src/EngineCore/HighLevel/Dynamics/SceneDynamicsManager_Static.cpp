// The scene's static collision geometry: the meshes of its collider objects and of its terrain chunks.
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"

#include "EngineCore/HighLevel/Dynamics/ODE.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectColliderAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kSmallestArea = 1e-6f;
constexpr uint32_t kLargestTerrainSide = 4097;
// The vertices take the object's scale and shear; its turn and place go to the geometry.
constexpr TransformParts kShapeOnly = {.translate = false, .rotate = false};

void Place(dGeomID geom, const Vector3& position, const Quaternion& rotation)
{
    dGeomSetPosition(geom, ODE::ToCoordinate(position.x), ODE::ToCoordinate(position.y), ODE::ToCoordinate(position.z));
    dQuaternion q;
    ODE::ToODE(rotation, q);
    dGeomSetQuaternion(geom, q);
}

void PlaceAtOwner(dGeomID geom, const Object& owner)
{
    const Transform& transform = owner.GetTransform();
    Place(geom, transform.GetTranslation(Space::Global), transform.GetRotation(Space::Global));
}

Vector3 WithinLimits(const Vector3& v)
{
    return {float(ODE::ToCoordinate(v.x)), float(ODE::ToCoordinate(v.y)), float(ODE::ToCoordinate(v.z))};
}

} // namespace

Owned<SceneDynamicsManager::StaticGeom> SceneDynamicsManager::BuildStaticGeom(std::span<const Vector3> vertices,
                                                                              std::span<const uint32_t> indices)
{
    Owned<StaticGeom> record = MakeOwned<StaticGeom>(MemoryTag::Dynamics);
    if (!record || !m_staticGeoms)
        return nullptr;
    record->data.reset(dGeomTriMeshDataCreate());
    if (!record->data || record->vertices.Append(vertices) == kNoIndex || record->indices.Append(indices) == kNoIndex)
        return nullptr;
    static_assert(sizeof(Vector3) == 3 * sizeof(float) && sizeof(dTriIndex) == sizeof(uint32_t));
    dGeomTriMeshDataBuildSingle(record->data.get(), record->vertices.GetData(), sizeof(Vector3),
                                int(record->vertices.GetCount()), record->indices.GetData(),
                                int(record->indices.GetCount()), 3 * sizeof(uint32_t));
    record->geom.reset(dCreateTriMesh(m_staticGeoms.get(), record->data.get(), nullptr, nullptr, nullptr));
    return record->geom ? std::move(record) : nullptr;
}

void SceneDynamicsManager::AddColliderObject(Object& object)
{
    if (!object.HasType(ObjectType::Shape) || !object.HasType(ObjectType::Collider))
        return;
    auto& collider = *object.GetAttributes<ObjectColliderAttributes>();
    if (!collider.GetGeometries().empty())
        RemoveColliderObject(object);
    const GFXMesh* mesh = object.GetAttributes<ObjectShapeAttributes>()->GetMesh();
    if (!mesh || !m_world)
        return;

    const Transform& transform = object.GetTransform();
    Array<Vector3, MemoryTag::Dynamics> vertices;
    Array<uint32_t, MemoryTag::Dynamics> indices;
    uint32_t degenerateCount = 0;
    for (uint32_t subsetIndex = 0; subsetIndex < mesh->GetSubsetCount(); ++subsetIndex) {
        const GFXMeshSubset& subset = *mesh->GetSubset(subsetIndex);
        if (subset.GetPrimitiveType() != PrimitiveType::TriangleList) {
            Log::Warning(LogCategory::Debug, "Cannot build collision mesh from non triangle mesh primitives");
            continue;
        }
        if (!subset.HasPositions())
            continue;
        const GFXVertexBuffer& buffer = *subset.GetVB();
        const uint32_t vertexCount = buffer.GetVertexCount();
        vertices.RemoveAll();
        indices.RemoveAll();
        if (!vertices.Reserve(vertexCount))
            continue;
        for (uint32_t i = 0; i < vertexCount; ++i)
            vertices.Add(WithinLimits(transform.LocalToGlobal(buffer.GetPosition(i), kShapeOnly)));

        // Whole triangles only, with every corner in the buffer and some area.
        uint32_t degenerate = 0;
        const uint32_t triangleCount = subset.GetCornerCount() / 3;
        for (uint32_t triangle = 0; triangle < triangleCount; ++triangle) {
            const auto corners = subset.GetTriangle(triangle);
            if (std::ranges::any_of(corners, [&](uint32_t corner) { return corner >= vertexCount; }))
                continue;
            const Vector3 points[] = {vertices[corners[0]], vertices[corners[1]], vertices[corners[2]]};
            if (!subset.AllTrianglesHaveArea() && !(Math::ComputePolygonArea(points, 3) >= kSmallestArea)) {
                ++degenerate;
                continue;
            }
            indices.Append(corners);
        }
        degenerateCount += degenerate;
        if (indices.IsEmpty())
            continue;

        Owned<StaticGeom> record = BuildStaticGeom(vertices, indices);
        if (!record)
            continue;
        record->owner = &object;
        record->index = subsetIndex;
        PlaceAtOwner(record->geom.get(), object);
        const uint32_t id = m_nextColliderID++;
        if (m_colliders.Add(id, std::move(record)))
            collider.AddGeometry(id);
    }

    // Many objects share a mesh, which has the same faults in each of them.
    if (degenerateCount == 0)
        return;
    if (m_meshesWithNullAreas.Add(mesh, true))
        Log::WarningF(LogCategory::None, "%u null area polygon(s) detected in collision mesh '%s' : ignored.",
                      degenerateCount, mesh->GetNameForSave().CStr());
}

void SceneDynamicsManager::RemoveColliderObject(Object& object)
{
    auto* collider = object.GetAttributes<ObjectColliderAttributes>();
    if (!collider)
        return;
    const Ref<Object> keepAlive = &object;
    for (const uint32_t id : collider->GetGeometries())
        m_colliders.Remove(id);
    collider->RemoveAllGeometries();
}

void SceneDynamicsManager::RemoveColliderGeometry(uint32_t id)
{
    m_colliders.Remove(id);
}

void SceneDynamicsManager::UpdateColliderGeometry(uint32_t id)
{
    if (const Owned<StaticGeom>* record = m_colliders.Get(id))
        PlaceAtOwner((*record)->geom.get(), *(*record)->owner);
}

void SceneDynamicsManager::EnableColliderGeometry(uint32_t id, bool enable)
{
    if (const Owned<StaticGeom>* record = m_colliders.Get(id))
        enable ? dGeomEnable((*record)->geom.get()) : dGeomDisable((*record)->geom.get());
}

void SceneDynamicsManager::AddTerrainChunk(uint32_t chunk, const TerrainChunkGrid& grid)
{
    RemoveTerrainChunk(chunk);
    const uint32_t side = grid.side;
    if (side < 2 || side > kLargestTerrainSide || grid.heights.size() < uint64_t(side) * side)
        return;

    const float spacing = std::floor(std::fabs(grid.width) / float(side - 1));
    const float start = -(spacing * std::floor(float(side - 1) / 2.0f));
    Array<Vector3, MemoryTag::Dynamics> vertices;
    Array<uint32_t, MemoryTag::Dynamics> indices;
    if (!vertices.Reserve(side * side) || !indices.Reserve(6 * (side - 1) * (side - 1)))
        return;
    for (uint32_t row = 0; row < side; ++row) {
        for (uint32_t column = 0; column < side; ++column) {
            const float x = std::trunc(start + float(column) * spacing);
            const float z = std::trunc(start + float(row) * spacing);
            vertices.Add(WithinLimits({x, grid.heights[row + side * column], z}));
        }
    }
    for (uint32_t column = 0; column + 1 < side; ++column) {
        for (uint32_t row = 0; row + 1 < side; ++row) {
            const uint32_t a = row * side + column, b = a + side;
            indices.Append({{a, b + 1, a + 1, b + 1, a, b}});
        }
    }
    Owned<StaticGeom> record = BuildStaticGeom(vertices, indices);
    if (!record)
        return;
    record->index = chunk;
    Place(record->geom.get(), grid.position, {});
    m_terrainChunks.Add(chunk, std::move(record));
}

void SceneDynamicsManager::RemoveTerrainChunk(uint32_t chunk)
{
    m_terrainChunks.Remove(chunk);
}

void SceneDynamicsManager::AddTerrainChunk(uint32_t chunk)
{
    const Terrain* terrain = m_scene.GetTerrain();
    if (!terrain || !terrain->HasFlag(Terrain::kCollisionGeometry) || chunk >= terrain->GetChunkCount())
        return;
    const TerrainChunk& source = terrain->GetChunkAt(chunk);
    Array<float, MemoryTag::Dynamics> heights;
    if (!heights.Reserve(source.geometry.GetElements().size()))
        return;
    for (const TerrainGeometryMap::Element& element : source.geometry.GetElements())
        heights.Add(element.height);
    AddTerrainChunk(chunk, {terrain->GetChunkPositionAt(chunk), source.box.max.x - source.box.min.x,
                            source.geometry.GetSize(), heights});
}

void SceneDynamicsManager::AddAllTerrainChunks()
{
    const Terrain* terrain = m_scene.GetTerrain();
    if (!m_world || !terrain)
        return;
    for (uint32_t chunk = 0; chunk < terrain->GetChunkCount(); ++chunk)
        AddTerrainChunk(chunk);
}

void SceneDynamicsManager::RemoveAllTerrainChunks()
{
    m_terrainChunks.RemoveAll(true);
}

} // namespace Corvane::EngineCore
