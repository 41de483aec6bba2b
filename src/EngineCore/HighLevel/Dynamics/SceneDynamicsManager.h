// The rigid-body world of one scene: it steps the bodies of the scene's dynamics controllers in fixed steps, holds the
// scene's static collision geometry (collider meshes and terrain chunks) and casts rays against it.
//
// Owned by its scene, which steps it before any object. It owns the library's world, its spaces, the contact group,
// the ray and the static meshes; the controllers own their bodies and tell it of them. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Dynamics/ODEHandles.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

#include <optional>

namespace Corvane::EngineCore {

class DYNController;
class Object;
class Scene;

class SceneDynamicsManager {
public:
    static constexpr float kDefaultTimeStep = 1.0f / 120.0f;
    static constexpr uint32_t kDefaultIterations = 10;
    static constexpr Vector3 kDefaultGravity = {0.0f, -9.81f, 0.0f};

    // What a ray met. The surface identifier is that of the material of the hit subset, 0 for a terrain chunk.
    struct Hit {
        Object* object = nullptr; // null for a terrain chunk
        uint32_t chunk = 0;
        Vector3 point;
        Vector3 normal;
        float distance = 0.0f;
        uint8_t surfaceID = 0;
    };

    // A terrain chunk's height grid: side × side heights, row after row, with the spacing measured over the chunk's
    // width.
    struct TerrainChunkGrid {
        Vector3 position;
        float width = 0.0f;
        uint32_t side = 0;
        std::span<const float> heights;
    };

    explicit SceneDynamicsManager(Scene& scene);
    SceneDynamicsManager(const SceneDynamicsManager&) = delete;
    SceneDynamicsManager& operator=(const SceneDynamicsManager&) = delete;
    ~SceneDynamicsManager();

    // Settings. A step that is not finite or below a microsecond is ignored, since no frame would end with it.
    float GetTimeStep() const { return m_timeStep; }
    void SetTimeStep(float step);
    // Kept between 1 and 100.
    uint32_t GetIterationsPerStep() const { return m_iterations; }
    void SetIterationsPerStep(uint32_t iterations);
    const Vector3& GetGravity() const { return m_gravity; }
    void SetGravity(const Vector3& gravity);
    float GetTimeAccumulator() const { return m_accumulator; }

    // The frame: as many fixed steps as the time allows, up to a second's worth, then the objects are moved to a state
    // between the last two steps.
    void Update(float dt);
    // The settings and the time back to their defaults, keeping the bodies and the geometry.
    void Reset();
    void Clear();

    // Static geometry. The collider attributes keep the identifiers of their object's meshes.
    void AddColliderObject(Object& object);
    void RemoveColliderObject(Object& object);
    void RemoveColliderGeometry(uint32_t id);
    void UpdateColliderGeometry(uint32_t id);
    void EnableColliderGeometry(uint32_t id, bool enable);
    uint32_t GetColliderGeometryCount() const { return m_colliders.GetCount(); }
    // From the scene's terrain, when it collides.
    void AddTerrainChunk(uint32_t chunk);
    // A grid whose side is below 2 gets no mesh.
    void AddTerrainChunk(uint32_t chunk, const TerrainChunkGrid& grid);
    void RemoveTerrainChunk(uint32_t chunk);
    void AddAllTerrainChunks();
    void RemoveAllTerrainChunks();

    // The nearest hit on the segment; none for a segment shorter than 1e-6 or one that is not finite.
    std::optional<Hit> GetFirstHitCollider(const Ray3& ray) const;
    std::optional<Hit> GetFirstHitColliderWithID(const Ray3& ray, uint32_t surfaceID) const;
    std::optional<Hit> GetFirstHitTerrainChunk(const Ray3& ray) const;
    // The normal of the first collider mesh, in their order, that the segment meets.
    std::optional<Vector3> GetAnyHitColliderNormal(const Vector3& origin, const Vector3& direction, float length) const;

    // The controllers' side.
    dxWorld* GetWorld() const { return m_world.get(); }
    dxSpace* GetBodySpace() const { return m_bodies.get(); }
    void AddBody(DYNController& controller) { m_builtControllers.Add(&controller, &controller); }
    void RemoveBody(DYNController& controller) { m_builtControllers.Remove(&controller); }

private:
    // One static triangle mesh. The library reads the two arrays in place, so they never change after the build.
    struct StaticGeom {
        Ref<Object> owner;  // null for a terrain chunk
        uint32_t index = 0; // of the subset, or of the chunk
        Array<Vector3, MemoryTag::Dynamics> vertices;
        Array<uint32_t, MemoryTag::Dynamics> indices;
        ODE::TriMeshData data;
        ODE::Geom geom;
    };
    using StaticGeoms = IntegerHashTable<Owned<StaticGeom>, MemoryTag::Dynamics>;
    enum class CastMode : uint8_t { Nearest, Any };

    bool CollectControllers();
    void Step();
    static void OnNearPair(void* data, dxGeom* first, dxGeom* second);
    void Collide(dxGeom* first, dxGeom* second);
    Owned<StaticGeom> BuildStaticGeom(std::span<const Vector3> vertices, std::span<const uint32_t> indices);
    std::optional<Hit> Cast(const StaticGeoms& geoms, const Ray3& ray, const uint32_t* surfaceID) const;

    Scene& m_scene;
    float m_accumulator = 0.0f;
    float m_timeStep = kDefaultTimeStep;
    uint32_t m_iterations = kDefaultIterations;
    Vector3 m_gravity = kDefaultGravity;

    Array<DYNController*, MemoryTag::Dynamics> m_controllers;
    Array<DYNController*, MemoryTag::Dynamics> m_bodiesToBuild;
    Array<DYNController*, MemoryTag::Dynamics> m_jointsToBuild;
    PointerHashTable<DYNController*, MemoryTag::Dynamics> m_builtControllers;

    ODE::World m_world;
    ODE::Space m_bodies;        // the bodies' geometries
    ODE::Space m_staticGeoms;   // collider meshes and terrain chunks, which never collide with each other
    ODE::JointGroup m_contacts; // of one step
    ODE::Geom m_ray;            // in no space
    StaticGeoms m_colliders;
    StaticGeoms m_terrainChunks; // by chunk index
    uint32_t m_nextColliderID = 1;
    PointerHashTable<bool, MemoryTag::Dynamics> m_meshesWithNullAreas; // once told of
};

} // namespace Corvane::EngineCore
