// Rays against the scene's static geometry.
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"

#include "EngineCore/HighLevel/Dynamics/ODE.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

namespace {

constexpr double kShortestRay = 1e-6;

bool Overlap(const dReal* a, const dReal* b)
{
    return a[0] <= b[1] && b[0] <= a[1] && a[2] <= b[3] && b[2] <= a[3] && a[4] <= b[5] && b[4] <= a[5];
}

// Null when the object has no shape, no mesh instance or no material there.
const GFXMaterial* FindMaterial(const Object* owner, uint32_t subset)
{
    if (!owner || !owner->HasType(ObjectType::Shape))
        return nullptr;
    const GFXMeshInstance* instance = owner->GetAttributes<ObjectShapeAttributes>()->GetMeshInstance();
    return instance ? instance->GetMaterial(subset) : nullptr;
}

// Sets the ray, or answers false for one that the library cannot take.
bool Aim(dGeomID ray, const Vector3& origin, const Vector3& direction, double length)
{
    const double dx = direction.x, dy = direction.y, dz = direction.z;
    const double norm = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!ODE::IsFinite(origin) || !std::isfinite(norm) || !(norm > kShortestRay) || !std::isfinite(length) ||
        !(length > kShortestRay))
        return false;
    dGeomRaySet(ray, origin.x, origin.y, origin.z, dx / norm, dy / norm, dz / norm);
    dGeomRaySetLength(ray, length);
    return true;
}

} // namespace

std::optional<SceneDynamicsManager::Hit> SceneDynamicsManager::Cast(const StaticGeoms& geoms, const Ray3& segment,
                                                                    const uint32_t* surfaceID) const
{
    if (!m_ray || geoms.IsEmpty() || !ODE::IsFinite(segment.end))
        return std::nullopt;
    const Vector3 direction = segment.end - segment.origin;
    const double dx = direction.x, dy = direction.y, dz = direction.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    dGeomID ray = m_ray.get();
    if (!Aim(ray, segment.origin, direction, length))
        return std::nullopt;
    dGeomRaySetClosestHit(ray, 1);
    dGeomRaySetFirstContact(ray, 0);
    dGeomRaySetBackfaceCull(ray, 0);
    dReal rayBox[6];
    dGeomGetAABB(ray, rayBox);

    std::optional<Hit> hit;
    double nearest = length;
    for (uint32_t index = 0; index < geoms.GetCount(); ++index) {
        const StaticGeom& record = *geoms.GetAt(index);
        if (surfaceID) {
            const GFXMaterial* material = FindMaterial(record.owner.Get(), record.index);
            if (!material || material->GetSurfaceID() != (*surfaceID & 0xFF))
                continue;
        }
        dReal box[6];
        dGeomGetAABB(record.geom.get(), box);
        if (!Overlap(rayBox, box))
            continue;
        dContactGeom contact{};
        // The ray first, so that the normal is the triangle's front.
        if (dCollide(ray, record.geom.get(), 1, &contact, sizeof contact) == 1 && contact.depth < nearest) {
            nearest = contact.depth;
            const GFXMaterial* material = FindMaterial(record.owner.Get(), record.index);
            hit = Hit{record.owner.Get(),          record.index,
                      ODE::ToVector3(contact.pos), ODE::ToVector3(contact.normal),
                      float(contact.depth),        uint8_t(record.owner && material ? material->GetSurfaceID() : 0)};
        }
    }
    return hit;
}

std::optional<SceneDynamicsManager::Hit> SceneDynamicsManager::GetFirstHitCollider(const Ray3& ray) const
{
    return Cast(m_colliders, ray, nullptr);
}

std::optional<SceneDynamicsManager::Hit> SceneDynamicsManager::GetFirstHitColliderWithID(const Ray3& ray,
                                                                                         uint32_t surfaceID) const
{
    return Cast(m_colliders, ray, &surfaceID);
}

std::optional<SceneDynamicsManager::Hit> SceneDynamicsManager::GetFirstHitTerrainChunk(const Ray3& ray) const
{
    return Cast(m_terrainChunks, ray, nullptr);
}

std::optional<Vector3> SceneDynamicsManager::GetAnyHitColliderNormal(const Vector3& origin, const Vector3& direction,
                                                                     float length) const
{
    dGeomID ray = m_ray.get();
    if (!ray || m_colliders.IsEmpty() || !Aim(ray, origin, direction, length))
        return std::nullopt;
    dGeomRaySetClosestHit(ray, 0);
    dGeomRaySetFirstContact(ray, 1);
    dGeomRaySetBackfaceCull(ray, 0);
    dReal rayBox[6];
    dGeomGetAABB(ray, rayBox);
    for (const Owned<StaticGeom>& record : m_colliders.GetValues()) {
        dReal box[6];
        dGeomGetAABB(record->geom.get(), box);
        if (!Overlap(rayBox, box))
            continue;
        dContactGeom contact{};
        if (dCollide(ray, record->geom.get(), 1 | CONTACTS_UNIMPORTANT, &contact, sizeof contact) == 1)
            return ODE::ToVector3(contact.normal);
    }
    return std::nullopt;
}

} // namespace Corvane::EngineCore
