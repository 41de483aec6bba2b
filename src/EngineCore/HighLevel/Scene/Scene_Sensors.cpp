// Sensor events for scripts, and rays against sensors.
#include "EngineCore/HighLevel/Scene/Scene.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"

#include <limits>

namespace Corvane::EngineCore {

namespace {

using Phase = SensorContacts::Phase;
using Side = SensorContacts::Side;

void SendEvents(MessageManager& messages, const Scene& scene, Phase phase, const Side& own, const Side& other)
{
    const Object* object = scene.FindObject(own.objectID);
    const AIController* controller = object ? object->GetAIController() : nullptr;
    for (uint32_t i = 0; controller && i < controller->GetAIInstanceCount(); ++i) {
        const AIInstance& instance = *controller->GetAIInstanceAt(i);
        const auto send = [&](std::string_view handlerName) {
            if (!instance.TakesEngineEvent(handlerName))
                return;
            messages.PushMessageArgument(handlerName);
            messages.PushMessageArgument(float(own.sensorID));
            messages.PushMessageArgument(scene.FindObject(other.objectID));
            messages.PushMessageArgument(float(other.sensorID));
            messages.SendMessage(MessageManager::AddressOf(*object), instance.GetModel()->GetName());
        };
        if (phase == Phase::Begin)
            send("onSensorCollisionBegin");
        send(phase == Phase::End ? "onSensorCollisionEnd" : "onSensorCollision");
    }
}

} // namespace

void Scene::UpdateSensorCollisions()
{
    // Without a game nobody would hear the events, so the contacts stay as they are.
    Game* game = Kernel::GetInstance().GetCurrentGame();
    if (!game)
        return;
    for (const auto& [contact, phase] : m_sensorContacts.Update(*this)) {
        SendEvents(game->GetMessageManager(), *this, phase, contact.first, contact.second);
        SendEvents(game->GetMessageManager(), *this, phase, contact.second, contact.first);
    }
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
        if (!object.IsActive())
            continue;
        // The bounds of an object that has moved since it was last drawn lag behind it, and rule nothing out.
        float sqrDistance;
        const bool boundsAreHit =
            ray.Intersect(object.GetBoundingSphere(), sqrDistance) && sqrDistance < nearest.sqrDistance;
        if (!boundsAreHit && object.IsUpToDate(/*recursive=*/false))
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
