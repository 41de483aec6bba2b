// Players, their environments, and the events that tell the current user who comes and goes.
#include "EngineCore/HighLevel/Game/Game.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/Screenshot.h"

namespace Corvane::EngineCore {

GamePlayer* Game::GetPlayer(uint32_t userID) const
{
    const Ref<GamePlayer>* player = m_players.Get(userID);
    return player ? player->Get() : nullptr;
}

GamePlayer* Game::CreatePlayer(uint32_t userID, uint32_t mainObjectID, uint32_t mainCameraID)
{
    if (GamePlayer* existing = GetPlayer(userID))
        return existing;
    const Ref<GamePlayer> player = MakeRef<GamePlayer>({}, *this, userID);
    if (!player || !m_players.Add(userID, player))
        return nullptr;

    if (userID == m_defaultUserID)
        EquipDefaultPlayer(*player, mainObjectID, mainCameraID);
    m_joinedUsers.AddEmpty(userID);
    Log::MessageF(LogCategory::Game, "Created player %d", userID);
    return player;
}

void Game::EquipDefaultPlayer(GamePlayer& player, uint32_t mainObjectID, uint32_t mainCameraID)
{
    for (AIModel* model : m_userAIModels)
        player.GetAIController().AddAIInstance(model);
    if (m_userMainObjectModel)
        player.SetMainObject(CreateRuntimeObject(m_userMainObjectModel, mainObjectID));
    if (m_userMainCameraModel)
        player.SetMainCamera(CreateRuntimeObject(m_userMainCameraModel, mainCameraID));
    player.GetEnvironment().variables = m_environment;
}

void Game::DestroyPlayer(uint32_t userID)
{
    const Ref<GamePlayer> player = GetPlayer(userID);
    if (!player)
        return;
    for (const Object* object : {player->GetMainObject(), player->GetMainCamera()}) {
        if (object)
            DestroyRuntimeObject(object->GetID(), false, true);
    }
    AIStack::InvalidateHandles(player.Get());
    m_players.Remove(userID);
    m_leftUsers.AddEmpty(userID);
    Log::MessageF(LogCategory::Game, "Destroyed player %d", userID);
}

void Game::DestroyAllPlayers()
{
    SetCurrentUserScene(nullptr);
    while (!m_players.IsEmpty())
        DestroyPlayer(m_players.GetKeyAt(0));
}

bool Game::ChangeDefaultUserID(uint32_t userID)
{
    const uint32_t oldID = std::exchange(m_defaultUserID, userID);
    const Ref<GamePlayer> player = GetPlayer(oldID);
    if (oldID == userID || !player)
        return true;
    if (!m_players.Add(userID, player))
        return false;

    player->SetUserID(userID);
    m_currentUserID = userID;
    m_players.Remove(oldID);
    Log::MessageF(LogCategory::Game, "Changed default user ID from %#.8x to %#.8x", oldID, userID);
    return true;
}

// Environments

AIVariable* Game::GetOrAddEnvironmentVariable(std::string_view name)
{
    m_environment.AddEmpty(name);
    return m_environment.Get(name);
}

bool Game::SaveCurrentUserEnvironment()
{
    return GetCurrentPlayer() && m_hooks.saveEnvironment(*GetCurrentPlayer());
}

bool Game::LoadCurrentUserEnvironment(std::string_view name)
{
    GamePlayer* player = GetCurrentPlayer();
    if (!player)
        return false;
    player->GetEnvironment().name = name;
    return m_hooks.loadEnvironment(*player);
}

bool Game::SaveCurrentUserEnvironmentVariable(std::string_view name)
{
    return GetCurrentPlayer() && m_hooks.saveEnvironmentVariable(*GetCurrentPlayer(), String(name));
}

bool Game::LoadCurrentUserEnvironmentVariable(std::string_view name)
{
    return GetCurrentPlayer() && m_hooks.loadEnvironmentVariable(*GetCurrentPlayer(), String(name));
}

bool Game::SaveScreenshot(const String& name, bool toTexture, uint16_t width, uint16_t height)
{
    GamePlayer* player = GetCurrentPlayer();
    const std::optional<Image> image = player && m_hooks.savePlayerFile ? CaptureScreen(width, height) : std::nullopt;
    if (!image)
        return false;
    if (toTexture)
        return SaveImageToTexture(*image, name);
    const std::optional<Buffer> bytes = ImageUtils::Encode(*image, GetImageExtension(name));
    return bytes && m_hooks.savePlayerFile(*player, name, *bytes);
}

// Events

namespace {

// Calls `send` with the name of each of the player's active models that takes the engine's event.
void ForEachListener(GamePlayer& player, const char* handlerName, auto send)
{
    const AIController& controller = player.GetAIController();
    for (uint32_t i = 0; i < controller.GetAIInstanceCount(); ++i) {
        if (const AIInstance& instance = *controller.GetAIInstanceAt(i); instance.TakesEngineEvent(handlerName))
            send(instance.GetModel()->GetName());
    }
}

} // namespace

void Game::SendApplicationMessage(const char* handlerName)
{
    GamePlayer* player = GetCurrentPlayer();
    if (!player)
        return;
    ForEachListener(*player, handlerName, [&](const String& modelName) {
        m_messages.PushMessageArgument(handlerName);
        m_messages.SendMessage(MessageManager::AddressOf(*player), modelName);
    });
    Log::MessageF(LogCategory::Game, "Sent application message: %s", handlerName);
}

// One event for each of the other users.
void Game::SendToCurrentUser(const char* handlerName, std::span<const uint32_t> userIDs)
{
    GamePlayer& player = *GetCurrentPlayer();
    ForEachListener(player, handlerName, [&](const String& modelName) {
        for (const uint32_t userID : userIDs) {
            if (userID == player.GetUserID())
                continue;
            m_messages.PushMessageArgument(handlerName);
            m_messages.PushMessageArgument(float(userID));
            m_messages.SendMessage(MessageManager::AddressOf(player), modelName);
        }
    });
}

void Game::SendSessionEvents(IntegerHashTable<bool>& users, const char* handlerName)
{
    if (users.IsEmpty() || !GetCurrentPlayer())
        return;
    SendToCurrentUser(handlerName, users.GetKeys());
    users.RemoveAll();
}

void Game::SendScenePresenceEvents()
{
    const GamePlayer* current = GetCurrentPlayer();
    if (!current || !m_currentScene)
        return;
    const auto isHere = [&](const GamePlayer* player) {
        return player && player->GetSceneID() == current->GetSceneID();
    };

    for (const GamePlayer* player : GetPlayers()) {
        if (const uint32_t userID = player->GetUserID(); isHere(player) && !m_currentScene->IsUserPresent(userID)) {
            m_currentScene->AddPresentUser(userID);
            SendToCurrentUser("onUserEnterScene", {&userID, 1});
        }
    }
    for (uint32_t i = 0; i < m_currentScene->GetPresentUsers().size();) {
        if (const uint32_t userID = m_currentScene->GetPresentUsers()[i]; isHere(GetPlayer(userID))) {
            ++i;
        } else {
            m_currentScene->RemovePresentUser(userID);
            SendToCurrentUser("onUserLeaveScene", {&userID, 1});
        }
    }
}

} // namespace Corvane::EngineCore
