// The rays that the `scene` package casts.
#pragma once

#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"

namespace Corvane::EngineCore {

// An origin, a direction and a length. The direction is not normalised, so the segment may be longer or shorter.
struct ScriptRay {
    Ray3 segment;
    float length;
};

template <>
struct ScriptType<ScriptRay> {
    static constexpr uint32_t kWidth = 7;
    static constexpr ArgumentKind kKind = ArgumentKind::Number;
    static bool IsZero(const ScriptRay& ray) { return ray.length == 0.0f; }
    static ScriptRay Read(const ScriptCall& call, uint32_t i)
    {
        const float length = call.GetNumber(i + 6);
        return {Ray3(ScriptType<Vector3>::Read(call, i), ScriptType<Vector3>::Read(call, i + 3), length), length};
    }
};

template <>
struct ScriptTarget<SceneDynamicsManager> : PartTarget<SceneDynamicsManager, Scene> {
    static SceneDynamicsManager* Of(Scene& scene) { return &scene.GetDynamicsManager(); }
};

namespace ScriptScene {

// The object, the distance and the sensor's or the surface's identifier. A miss is nil and zeros.
using Hit = std::tuple<Object*, float, uint8_t>;
using HitWithoutID = std::tuple<Object*, float>;
// These add the point and the normal.
using DetailedHit = std::tuple<Object*, float, uint8_t, Vector3, Vector3>;
using DetailedHitWithoutID = std::tuple<Object*, float, Vector3, Vector3>;
// The chunk's index in place of an object.
using TerrainHit = std::tuple<std::optional<uint32_t>, float, uint8_t>;
// Whether there was a hit, its point, normal and distance.
using LaunchResult = std::tuple<bool, Vector3, Vector3, float>;

inline Hit CutAtLength(const std::optional<Scene::SensorHit>& hit, const ScriptRay& ray)
{
    if (!hit)
        return {};
    const float distance = std::sqrt(hit->sqrDistance);
    return distance <= ray.length ? Hit(hit->object, distance, hit->sensorID) : Hit();
}

inline Hit GetFirstHitSensor(const Scene& scene, ScriptRay ray)
{
    return CutAtLength(scene.GetFirstHitSensor(ray.segment), ray);
}

inline HitWithoutID GetFirstHitSensorWithID(const Scene& scene, ScriptRay ray, uint8_t id)
{
    const auto [object, distance, sameID] = CutAtLength(scene.GetFirstHitSensorWithID(ray.segment, id), ray);
    return {object, distance};
}

inline Hit GetFirstHitSensorWithIDInRange(const Scene& scene, ScriptRay ray, uint8_t minID, uint8_t maxID)
{
    return CutAtLength(scene.GetFirstHitSensorWithIDInRange(ray.segment, minID, maxID), ray);
}

inline DetailedHit GetFirstHitColliderEx(const SceneDynamicsManager& world, ScriptRay ray)
{
    const auto hit = world.GetFirstHitCollider(ray.segment);
    return hit ? DetailedHit(hit->object, hit->distance, hit->surfaceID, hit->point, hit->normal) : DetailedHit();
}

inline Hit GetFirstHitCollider(const SceneDynamicsManager& world, ScriptRay ray)
{
    const auto [object, distance, id, point, normal] = GetFirstHitColliderEx(world, ray);
    return {object, distance, id};
}

inline DetailedHitWithoutID GetFirstHitColliderWithIDEx(const SceneDynamicsManager& world, ScriptRay ray,
                                                        uint32_t surfaceID)
{
    const auto hit = world.GetFirstHitColliderWithID(ray.segment, surfaceID);
    return hit ? DetailedHitWithoutID(hit->object, hit->distance, hit->point, hit->normal) : DetailedHitWithoutID();
}

inline HitWithoutID GetFirstHitColliderWithID(const SceneDynamicsManager& world, ScriptRay ray, uint32_t surfaceID)
{
    const auto [object, distance, point, normal] = GetFirstHitColliderWithIDEx(world, ray, surfaceID);
    return {object, distance};
}

inline LaunchResult LaunchRay(const SceneDynamicsManager& world, ScriptRay ray)
{
    const auto hit = world.GetFirstHitCollider(ray.segment);
    return hit ? LaunchResult(true, hit->point, hit->normal, hit->distance) : LaunchResult();
}

} // namespace ScriptScene
} // namespace Corvane::EngineCore
