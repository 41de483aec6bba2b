// The `user` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptEvents.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptVariables.h"

namespace Corvane::EngineCore {

namespace {

using std::string_view;

string_view GetSceneName(Game& game, GamePlayer& user)
{
    const Scene* scene = game.GetReferencedScene(user.GetSceneID());
    return scene ? scene->GetName().View() : "";
}

void SendEvent(Game& game, GamePlayer& user, string_view model, string_view event, ScriptValues values)
{
    ScriptEvent{model, event, values}.Queue(game, MessageManager::AddressOf(user));
}

void PostEvent(Game& game, GamePlayer& user, float delay, string_view model, string_view event, ScriptValues values)
{
    ScriptEvent{model, event, values}.Queue(game, MessageManager::AddressOf(user), delay);
}

uint32_t GetAIModelCount(GamePlayer& user)
{
    return ScriptAI::GetModelCount(&user.GetAIController());
}

string_view GetAIModelNameAt(GamePlayer& user, uint32_t index)
{
    return ScriptAI::GetModelNameAt(&user.GetAIController(), index);
}

bool HasAIModel(GamePlayer& user, string_view model)
{
    return ScriptAI::HasModel(&user.GetAIController(), model);
}

bool HasAIEventHandler(GamePlayer& user, string_view model, string_view handler)
{
    return ScriptAI::HasHandler(&user.GetAIController(), model, handler);
}

Object* GetMainCamera(GamePlayer& user)
{
    return user.IsLocal() ? user.GetMainCamera() : nullptr;
}

Object* GetMainObject(GamePlayer& user)
{
    return user.IsLocal() ? user.GetMainObject() : nullptr;
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&GetSceneName>("getSceneName", "sName", "hUser"),
    Row<&GamePlayer::IsLocal>("isLocal", "bLocal", "hUser"),
    Row<&GamePlayer::GetUserID>("getID", "nID", "hUser"),
    Row<&SendEvent>("sendEvent", "", "hUser, sAIModel, sEvent, ..."),
    Row<&PostEvent>("postEvent", "", "hUser, nDelay, sAIModel, sEvent, ..."),
    Row<&GamePlayer::SetLocalSoundSourceObject>("setLocalSoundSourceObject", "", "hUser, hObject"),
    Row<&GamePlayer::GetLocalSoundSourceObject>("getLocalSoundSourceObject", "hObject", "hUser"),
    Row<&GamePlayer::SetLocalSoundSourceRolloffFactor>("setLocalSoundSourceRolloffFactor", "", "hUser, nFactor"),
    Row<&GamePlayer::GetLocalSoundSourceRolloffFactor>("getLocalSoundSourceRolloffFactor", "nFactor", "hUser"),
    Row<&GamePlayer::SetLocalSoundSourceReferenceDistance>("setLocalSoundSourceReferenceDistance", "",
                                                           "hUser, nDistance"),
    Row<&GamePlayer::GetLocalSoundSourceReferenceDistance>("getLocalSoundSourceReferenceDistance", "nDistance",
                                                           "hUser"),
    Row<&GetAIModelCount>("getAIModelCount", "nCount", "hUser"),
    Row<&GetAIModelNameAt>("getAIModelNameAt", "sName", "hUser, nIndex"),
    Row<&HasAIModel>("hasAIModel", "bYes", "hUser, sAIModel"),
    Row<&HasAIEventHandler>("hasAIEventHandler", "bYes", "hUser, sAIModel, sHandler"),
    Hidden(Row<&GetMainCamera>("getMainCamera")),
    Hidden(Row<&GetMainObject>("getMainObject")),
};

} // namespace

constexpr ScriptAPIPackage kUserPackage("user", kFunctions);

} // namespace Corvane::EngineCore
