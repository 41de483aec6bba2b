// What the `object` package does with an object's AI models.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<AIController> : PartTarget<AIController, Object> {
    static AIController* Of(Object& object) { return object.GetAIController(); }
};

namespace ScriptObject {

// The name is relative to the running model's folder. True also when the model was there already.
bool AddAIModel(Object& object, std::string_view model);
// By its full name.
void RemoveAIModel(AIController& controller, std::string_view model);

void SendEvent(Game& game, Object& object, std::string_view model, std::string_view event, ScriptValues values);
void PostEvent(Game& game, Object& object, float delay, std::string_view model, std::string_view event,
               ScriptValues values);

} // namespace ScriptObject
} // namespace Corvane::EngineCore
