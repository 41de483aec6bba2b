// What the `scene` package does with a scene's users, objects and tags. Scripts can tag, destroy and combine only
// runtime objects.
#pragma once

#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"

namespace Corvane::EngineCore::ScriptScene {

uint32_t GetUserCount(const Scene& scene);
GamePlayer* GetUserAt(Game& game, const Scene& scene, uint32_t index);

void SendEventToAllUsers(Game& game, const Scene& scene, std::string_view model, std::string_view event,
                         ScriptValues values);
// The model "*" stands for each one that has the handler.
void SendEventToAllObjects(Game& game, const Scene& scene, std::string_view model, std::string_view event,
                           ScriptValues values);

Object* GetTaggedObjectAt(const Scene& scene, uint32_t index);
std::string_view GetTaggedObjectTagAt(const Scene& scene, uint32_t index);
std::string_view GetObjectTag(const Scene& scene, const Object& object);
// An empty tag removes the object's.
bool SetRuntimeObjectTag(Scene& scene, Object& object, std::string_view tag);

// Without a model it is a dummy.
Object* CreateRuntimeObject(Game& game, Scene& scene, std::string_view model);
// The tag and the parent go at once. The object stays in its scene until the frame ends.
void DestroyRuntimeObject(Game& game, Scene& scene, Object& object);
Object* CombineRuntimeObjectsGroup(Game& game, Scene& scene, Object& group);

} // namespace Corvane::EngineCore::ScriptScene
