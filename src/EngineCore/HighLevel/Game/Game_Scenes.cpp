#include "EngineCore/HighLevel/Game/Game.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"

namespace Corvane::EngineCore {

Scene* Game::AddReferencedScene(std::string_view name, uint32_t storedValue)
{
    const uint32_t id = Crc32::Compute(name);
    if (!m_scenes.Contains(id)) {
        if (Ref<Scene> scene = Kernel::GetInstance().GetSceneFactory()->GetScene(name))
            m_scenes.Add(id, {std::move(scene), storedValue});
    }
    return GetReferencedScene(id);
}

Scene* Game::GetReferencedScene(uint32_t sceneID) const
{
    const SceneRef* reference = m_scenes.Get(sceneID);
    return reference ? reference->scene.Get() : nullptr;
}

Object* Game::FindObject(uint32_t objectID, uint32_t sceneID) const
{
    if (sceneID == 0)
        return m_runtimeObjects.Find(objectID);
    const Scene* scene = GetReferencedScene(sceneID);
    return scene && scene->IsLoaded() ? scene->FindObject(objectID) : nullptr;
}

void Game::SetCurrentUserScene(Scene* scene)
{
    m_preloadingScene = nullptr;
    GamePlayer* player = GetCurrentPlayer();
    if (scene == m_currentScene || !player)
        return;

    player->SetActiveCamera(nullptr);
    player->SetLocalSoundSourceObject(nullptr);
    if (m_currentScene)
        LeaveCurrentScene(*player);
    m_currentScene = scene;
    player->SetSceneID(scene ? scene->GetID() : 0);
    if (scene)
        EnterCurrentScene(*player);
    m_hooks.currentUserSceneChanged(*player);
}

void Game::LeaveCurrentScene(GamePlayer& player)
{
    const Ref<Scene> scene = m_currentScene; // the handlers below may change it
    for (Object* object : {player.GetMainObject(), player.GetMainCamera()}) {
        if (object)
            scene->RemoveObject(*object, true);
    }
    scene->DeactivateAllObjects();
}

void Game::EnterCurrentScene(GamePlayer& player)
{
    Scene& scene = *m_currentScene;
    if (Object* object = player.GetMainObject()) {
        scene.AddObject(*object);
        object->SetActive(true);
    }
    if (Object* camera = player.GetMainCamera()) {
        scene.AddObject(*camera);
        scene.SetCurrentCamera(camera);
    } else {
        player.SetActiveCamera(scene.GetCurrentCamera());
    }

    scene.RemoveAllPresentUsers();
    for (const GamePlayer* other : GetPlayers()) {
        if (other->GetSceneID() == scene.GetID())
            scene.AddPresentUser(other->GetUserID());
    }
}

bool Game::StartCurrentUserScenePreloading(Scene* scene)
{
    if (scene && scene == m_preloadingScene)
        return true;
    if (scene && scene == m_currentScene)
        return false;
    if (m_preloadingScene)
        m_preloadingScene->ClearReferencedResources();
    m_preloadingScene = scene;
    return scene && scene->PrepareResourcePreloading();
}

float Game::GetCurrentUserScenePreloadingStatus() const
{
    return m_preloadingScene ? m_preloadingScene->GetPreloadingProgress() : -1.0f;
}

void Game::UnloadScene(Scene& scene)
{
    for (Object& object : m_runtimeObjects) {
        if (object.GetScene() == &scene)
            DestroyNow(object, false);
    }
    RecomputeNextRuntimeObjectID();
    scene.Clear();
}

} // namespace Corvane::EngineCore
