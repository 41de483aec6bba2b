// Sensor events for scripts, and rays against sensors.
#include "EngineCore/HighLevel/Scene/Scene.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"

#include <limits>

namespace Corvane::EngineCore {

void Scene::UpdateSensorCollisions()
{
    // Without a game nobody would hear the events, so the contacts stay as they are.
    if (!Kernel::GetInstance().GetCurrentGame())
        return;
    // TODO(game): for each event, and for each of its sides whose object is still here, send every active AI instance
    // whose model takes the engine event a message (own sensor id, other object or null, other sensor id):
    // Begin: "onSensorCollisionBegin", then "onSensorCollision"; Continue: the latter; End: "onSensorCollisionEnd".
    m_sensorContacts.Update(*this);
}

std::optional<Scene::SensorHit> Scene::GetFirstHitSensor(const Ray3& ray) const
{
    return GetFirstHitSensorWithIDInRange(ray, 0, std::numeric_limits<uint8_t>::max());
}

std::optional<Scene::SensorHit> Scene::GetFirstHitSensorWithID(const Ray3& ray, uint8_t id) const
{
    return GetFirstHitSensorWithIDInRange(ray, id, id);
}

std::optional<Scene::SensorHit> Scene::GetFirstHitSensorWithIDInRange(const Ray3& ray, uint8_t minID,
                                                                      uint8_t maxID) const
{
    SensorHit nearest = {nullptr, std::numeric_limits<float>::max(), 0};
    for (Object& object : GetObjects(ObjectType::Sensor)) {
        float sqrDistance;
        if (!object.IsActive() || !ray.Intersect(object.GetBoundingSphere(), sqrDistance) ||
            !(sqrDistance < nearest.sqrDistance))
            continue;

        const auto& sensors = *object.GetAttributes<ObjectSensorAttributes>();
        for (const auto& sensor : sensors.GetSensors()) {
            const bool wanted = sensor.IsDetecting() && sensor.id >= minID && sensor.id <= maxID;
            if (wanted && sensors.IsHit(sensor, ray, sqrDistance) && sqrDistance < nearest.sqrDistance)
                nearest = {&object, sqrDistance, sensor.id};
        }
    }
    return nearest.object ? std::optional(nearest) : std::nullopt;
}

} // namespace Corvane::EngineCore
