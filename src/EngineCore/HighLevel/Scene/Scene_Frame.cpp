// A scene's step, and the update before it is drawn.
#include "EngineCore/HighLevel/Scene/Scene.h"

#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Scene/ShapeLookAhead.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore {

namespace {

constexpr ObjectFlags kDependsOnCamera = {ObjectFlag::ActivateByDistance, ObjectFlag::ActivateByFrustum,
                                          ObjectFlag::DistanceClipping};

bool ShouldBeActive(const Object& object, const Object& camera, float distance)
{
    if (object.HasFlag(ObjectFlag::ActivateByDistance) && !(distance < object.GetActivationDistance()))
        return false;
    if (!object.HasFlag(ObjectFlag::ActivateByFrustum))
        return true;
    const auto* view = camera.GetAttributes<ObjectCameraAttributes>();
    return !view || object.IsInFrustum(view->GetFrustum());
}

void UpdateActivity(Object& object, const Object& camera, const Vector3& eye, float dt)
{
    bool active = true;
    if (object.GetFlags().HasAny(kDependsOnCamera)) {
        const float distance = object.GetBoundingSphere().center.DistTo(eye);
        active = ShouldBeActive(object, camera, distance);
        object.UpdateDistanceClipping(distance, dt);
    }
    if (active == object.IsActive())
        return;
    object.SetActive(active);
    if (active)
        object.Activate();
    else
        object.Deactivate();
}

} // namespace

void Scene::RunOneFrame(float dt)
{
    if (Kernel::GetInstance().WillShutdown())
        return;
    const Ref<Scene> keepAlive = this;

    if (!m_paused) {
        m_dynamics->Update(dt);
        m_sensorContacts.RemoveActiveObjects();
        if (const Ref<Object> camera = m_currentCamera)
            StepObjectsAround(*camera, dt);
        else
            StepAllObjects(dt);
        UpdateSensorCollisions();
        UpdateOcean(dt);
    }
    m_music.Update(dt);
}

// Handlers may do anything to the scene. Objects that they add wait for the next frame, and those that they remove are
// passed over.
template <class Step>
void Scene::StepEachObject(Step step)
{
    Array<uint32_t> ids = std::move(m_stepOrder);
    m_objects.GetIDs(ids);
    for (uint32_t index = 0; index < ids.GetCount(); ++index) {
        const Ref<Object> object = m_objects.Find(ids[index], index);
        if (!object || object->IsPendingDestruction())
            continue;
        step(*object);
        if (object->HasType(ObjectType::Sensor) && object->IsActive())
            m_sensorContacts.AddActiveObject(ids[index]);
    }
    m_stepOrder = std::move(ids);
}

void Scene::StepObjectsAround(Object& camera, float dt)
{
    const Vector3 eye = camera.GetTransform().GetTranslation(Space::Global);
    StepEachObject([&](Object& object) {
        if (&object == &camera)
            return;
        UpdateActivity(object, camera, eye, dt);
        if (object.IsActive() && object.GetScene() == this)
            object.RunOneFrame(dt, &camera);
    });

    // The camera moves last, so that it follows what has already moved.
    camera.RunOneFrame(dt, nullptr);
    camera.UpdateTopLevelParent(true);
    if (!camera.GetScene() || camera.GetScene() == this)
        UpdateObjectSector(camera);
}

void Scene::StepAllObjects(float dt)
{
    StepEachObject([dt](Object& object) {
        object.SetActive(true);
        object.RunOneFrame(dt, nullptr);
    });
}

// What an update tells the attributes and the sound controller leaves the scene's objects as they are.
void Scene::PreRender()
{
    Object::UpdateRoots(m_objects);
}

} // namespace Corvane::EngineCore
