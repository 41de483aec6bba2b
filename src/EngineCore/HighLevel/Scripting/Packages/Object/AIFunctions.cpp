#include "EngineCore/HighLevel/Scripting/Packages/Object/AIFunctions.h"

#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptEvents.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore::ScriptObject {

bool AddAIModel(Object& object, std::string_view name)
{
    if (!object.CreateAIController())
        return false;
    const Ref<AIModel> model = Resource::GetFactory().GetResource<AIModel>(AIScriptAPIBuildFullResourceName(name));
    if (!model)
        return false;
    AIController& controller = *object.GetAIController();
    return controller.GetAIInstance(model.Get()) || controller.AddAIInstance(model);
}

void RemoveAIModel(AIController& controller, std::string_view model)
{
    for (uint32_t i = 0; i < controller.GetAIInstanceCount(); ++i) {
        if (controller.GetAIInstanceAt(i)->GetModel()->GetName() == model)
            return controller.RemoveAIInstance(i);
    }
}

void SendEvent(Game& game, Object& object, std::string_view model, std::string_view event, ScriptValues values)
{
    constexpr EventRules kRules = {.logPrefix = "object.sendEvent ( ) : ", .logsErrors = true};
    ScriptEvent{model, event, values, kRules}.Queue(game, MessageManager::AddressOf(object));
}

void PostEvent(Game& game, Object& object, float delay, std::string_view model, std::string_view event,
               ScriptValues values)
{
    constexpr EventRules kRules = {.logsErrors = true};
    ScriptEvent{model, event, values, kRules}.Queue(game, MessageManager::AddressOf(object), delay);
}

} // namespace Corvane::EngineCore::ScriptObject
