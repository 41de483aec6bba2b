// A scene's life, its current camera and its textures.
#include "EngineCore/HighLevel/Scene/Scene.h"

#include "EngineCore/HighLevel/Terrain/Terrain.h"

#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {

namespace {

constexpr ObjectTypes kClippedTypes = {ObjectType::Group, ObjectType::Light,     ObjectType::Sfx,
                                       ObjectType::Shape, ObjectType::Reflector, ObjectType::Projector};

constexpr float kLongerThanAnyFade = 1000.0f; // seconds

} // namespace

Scene::Scene()
    : m_format(Kernel::GetInstance().GetResourceFormat()),
      m_dynamics(MakeOwned<SceneDynamicsManager>(MemoryTag::Dynamics, *this))
{
    m_lightmaps.SetScene(this);
    m_sectors.SetScene(this);
    if (!Kernel::GetInstance().IsPlayerMode())
        m_edition = MakeOwned<SceneEditionManager>(MemoryTag::General, *this);
}

Scene::~Scene()
{
    ClearReferencedResources();
    Clear();
    if (!m_name.IsEmpty())
        Log::MessageF(LogCategory::None, "Closed Scene '%s'", m_name.CStr());
    if (m_factory)
        m_factory->RemoveScene(*this);
}

void Scene::Clear()
{
    RemoveAllPresentUsers();
    SetCurrentCamera(nullptr);
    m_environment.Reset();
    DestroyOcean(false);

    if (Kernel& kernel = Kernel::GetInstance(); kernel.GetDefaultScene() == this)
        kernel.SetDefaultScene(nullptr);

    m_lightmaps.RemoveAllLightmaps();
    m_navigation.Clear();
    m_sectors.Clear();
    if (m_edition)
        m_edition->Reset();
    m_music.RemoveAllMusics();
    RemoveAllObjects();
    m_dynamics->Clear();
    DestroyTerrain();

    m_stepOrder.RemoveAll(true);
    m_sensorContacts = {};
    m_loaded = false;
    m_paused = false;
}

Terrain* Scene::CreateTerrain()
{
    DestroyTerrain();
    m_terrain = MakeOwned<Terrain>(MemoryTag::General);
    if (m_terrain)
        m_terrain->SetOwnerScene(this);
    return m_terrain.get();
}

void Scene::DestroyTerrain()
{
    m_terrain = nullptr;
}

void Scene::Reinit()
{
    Log::MessageF(LogCategory::LoadSave, "Reinitializing scene '%s'", m_name.CStr());
    for (Object& object : m_objects) {
        object.Reinit();
        UpdateObjectSector(object);
    }
    m_dynamics->Reset();
    m_music.Reset();
    Log::MessageF(LogCategory::None, "Scene '%s' reinitialized", m_name.CStr());
}

void Scene::UpdateObjectSectors()
{
    for (Object& object : m_objects)
        UpdateObjectSector(object);
}

void Scene::SetCurrentCamera(Object* camera)
{
    if (camera == m_currentCamera)
        return;
    m_currentCamera = camera;
    RefreshDistanceClipping();
}

void Scene::RefreshDistanceClipping()
{
    if (!m_currentCamera)
        return;
    for (Object& object : m_objects) {
        if (object.MatchesTypes(kClippedTypes))
            CompleteClippingFade(object);
    }
}

void Scene::CompleteClippingFade(Object& object) const
{
    if (m_currentCamera && object.HasFlag(ObjectFlag::DistanceClipping)) {
        const float distance = std::sqrt(m_currentCamera->SqrDistTo(object.GetBoundingSphere().center));
        object.UpdateDistanceClipping(distance, kLongerThanAnyFade);
    }
}

void Scene::SetBackgroundTexture(GFXTexture* texture)
{
    m_environment.backgroundTexture = texture;
}

void Scene::SetSkyBoxFaceMap(SkyBoxFace face, GFXTexture* texture)
{
    m_environment.skyBoxFaces[ToUnderlying(face)] = texture;
}

} // namespace Corvane::EngineCore
