#include "EngineCore/HighLevel/Scripting/Packages/Scene/ObjectFunctions.h"

#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptEvents.h"
#include "EngineCore/HighLevel/Scripting/Packages/Object/HierarchyFunctions.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore::ScriptScene {

namespace {

constexpr std::string_view kAnyModel = "*";

void Untag(Scene& scene, const Object& object)
{
    // A copy, since the original goes with the tag.
    if (const String* tag = scene.GetObjectTag(object))
        scene.RemoveTag(String(*tag));
}

Object* CreateDummy(Game& game)
{
    Object* object = game.CreateRuntimeObject(nullptr);
    if (object)
        object->SetFlag(ObjectFlag::Visible);
    return object;
}

Object* CreateFromModel(Game& game, std::string_view name)
{
    ObjectModelFactory& models = *Kernel::GetInstance().GetObjectModelFactory();
    const Ref<ObjectModel> model = models.GetObjectModel(AIScriptAPIBuildFullResourceName(name));
    return model ? game.CreateRuntimeObject(model) : nullptr;
}

// No script could reach a new object that the scene refuses, so it goes again.
Object* AddOrDestroy(Game& game, Scene& scene, Object* object)
{
    if (!object || scene.AddObject(*object))
        return object;
    game.DestroyRuntimeObject(object->GetID(), /*deferred=*/false, /*withChildren=*/true);
    return nullptr;
}

} // namespace

uint32_t GetUserCount(const Scene& scene)
{
    return scene.GetPresentUsers().size();
}

GamePlayer* GetUserAt(Game& game, const Scene& scene, uint32_t index)
{
    return index < GetUserCount(scene) ? game.GetPlayer(scene.GetPresentUsers()[index]) : nullptr;
}

void SendEventToAllUsers(Game& game, const Scene& scene, std::string_view model, std::string_view event,
                         ScriptValues values)
{
    ScriptEvent{model, event, values}.Queue(game, MessageManager::AddressOf(scene));
}

void SendEventToAllObjects(Game& game, const Scene& scene, std::string_view model, std::string_view event,
                           ScriptValues values)
{
    for (const Object& object : scene.GetObjects(ObjectControllerType::AI)) {
        const AIController& controller = *object.GetAIController();
        for (uint32_t i = 0; i < controller.GetAIInstanceCount(); ++i) {
            const AIModel& candidate = *controller.GetAIInstanceAt(i)->GetModel();
            if (model == kAnyModel ? candidate.GetHandlers().Contains(event) : candidate.GetName() == model)
                ScriptEvent{candidate.GetName(), event, values}.Queue(game, MessageManager::AddressOf(object));
        }
    }
}

Object* GetTaggedObjectAt(const Scene& scene, uint32_t index)
{
    return index < scene.GetTaggedObjectCount() ? scene.GetTaggedObjectAt(index) : nullptr;
}

std::string_view GetTaggedObjectTagAt(const Scene& scene, uint32_t index)
{
    return index < scene.GetTaggedObjectCount() ? scene.GetTaggedObjectTagAt(index).View() : "";
}

std::string_view GetObjectTag(const Scene& scene, const Object& object)
{
    const String* tag = scene.GetObjectTag(object);
    return tag ? tag->View() : "";
}

bool SetRuntimeObjectTag(Scene& scene, Object& object, std::string_view tag)
{
    if (!object.IsRuntimeObject() || object.GetScene() != &scene)
        return false;
    if (!tag.empty())
        return scene.SetObjectTag(tag, object.GetID());
    Untag(scene, object);
    return true;
}

Object* CreateRuntimeObject(Game& game, Scene& scene, std::string_view model)
{
    return AddOrDestroy(game, scene, model.empty() ? CreateDummy(game) : CreateFromModel(game, model));
}

void DestroyRuntimeObject(Game& game, Scene& scene, Object& object)
{
    if (!object.IsRuntimeObject())
        return;
    const uint32_t id = object.GetID();
    Untag(scene, object);
    ScriptObject::SetParent(object, nullptr, /*keepGlobal=*/false);
    game.DestroyRuntimeObject(id, /*deferred=*/true, /*withChildren=*/true);
}

Object* CombineRuntimeObjectsGroup(Game& game, Scene& scene, Object& group)
{
    return group.IsRuntimeObject() ? AddOrDestroy(game, scene, game.CombineRuntimeObjectsGroup(&group)) : nullptr;
}

} // namespace Corvane::EngineCore::ScriptScene
