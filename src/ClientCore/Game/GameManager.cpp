// The game's arrival and departure, and the step of each frame.
#include "ClientCore/Game/GameManager.h"

#include "ClientCore/Addresses.h"
#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkConfiguration.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

namespace {

constexpr std::string_view kRemoteControlName = "OrmelRemote";

// For an application that has no identifier of its own.
constexpr uint32_t DeriveApplicationKey(std::string_view name)
{
    constexpr uint16_t kSalt = 0xC04E;
    return Crc32::Compute(name) ^ kSalt;
}

// False while the action runs, for the call to be tried again in the next frame.
bool StartActionCall(Game* game, const ActionCall& call)
{
    GamePlayer* player = game ? game->GetCurrentPlayer() : nullptr;
    HUDTree* tree = player ? player->GetHUDTree() : nullptr;
    HUDAction* action = tree ? tree->GetActionFromTag(call.tag.CStr()) : nullptr;
    if (!tree) {
        Log::MessageF(LogCategory::None, "Lua call : %s ", "");
        return true;
    }
    if (!action) {
        Log::WarningF(LogCategory::None, "No Action found named %s", call.tag.CStr());
        return true;
    }
    if (tree->IsActionRunning(action)) {
        Log::WarningF(LogCategory::None, "Action %s already running", call.tag.CStr());
        return false;
    }
    action->ClearCallArguments();
    for (const AIVariable& argument : call.arguments) {
        HUDValueSlot* slot = action->AddCallArgument();
        if (!slot)
            break;
        switch (argument.GetType()) {
        case AIVariable::Type::Number: slot->SetNumber(argument.GetNumberValue()); break;
        case AIVariable::Type::Boolean: slot->SetBoolean(argument.GetBooleanValue()); break;
        default: slot->SetString(argument.GetStringValue()); break;
        }
    }
    tree->CallAction(action);
    Log::MessageF(LogCategory::None, "Lua call : %s ", call.description.CStr());
    return true;
}

} // namespace

GameManager::~GameManager()
{
    if (m_network && m_network->GetGameManager() == this)
        m_network->SetGameManager(nullptr);
    if (m_game)
        SetGameHooks(false);
    RemoveAllGameUsers();
}

void GameManager::SetGame(Game* game)
{
    m_game = game;
    m_applicationKey = game ? game->GetManifest().applicationID : 0;
    if (game && m_applicationKey == 0)
        m_applicationKey = DeriveApplicationKey(game->GetName());
}

bool GameManager::IsPolymorphApplication() const
{
    return m_applicationKey == DeriveApplicationKey(kRemoteControlName) ||
           (m_game && m_game->GetName() == kRemoteControlName);
}

void GameManager::InitGame(Game* game, const String& applicationAddress)
{
    SetGame(game);
    if (!game)
        return m_actionCalls.RemoveAll();

    m_applicationKeyText = String::Format("%.8x", m_applicationKey);
    m_storageID = MakeStorageID(applicationAddress);
    m_saveFolder = Kernel::GetInstance().GetHomeDirectory() + "Saves/";
    m_saveFolderCreated = false;
    m_nextUserID = m_localUserID + 5;

    SetGameHooks(true);
    game->ChangeDefaultUserID(m_localUserID);
    game->Stop();
    game->Start();
    for (const GameUser& user : m_users.GetValues())
        CreateRemotePlayer(user);
}

void GameManager::SetGameHooks(bool connected)
{
    GameHooks& hooks = m_game->GetHooks();
    const auto choose = [&]<class Hook>(Hook hook) { return connected ? hook : Hook(); };
    hooks.saveEnvironment = choose(GameHooks::EnvironmentHook::Bind<&GameManager::SaveEnvironment>(*this));
    hooks.loadEnvironment = choose(GameHooks::EnvironmentHook::Bind<&GameManager::LoadEnvironment>(*this));
    hooks.saveEnvironmentVariable =
        choose(GameHooks::VariableHook::Bind<&GameManager::SaveEnvironmentVariables>(*this));
    hooks.loadEnvironmentVariable =
        choose(GameHooks::VariableHook::Bind<&GameManager::LoadEnvironmentVariables>(*this));
    hooks.savePlayerFile = choose(hooks.savePlayerFile.Bind<&GameManager::SavePlayerFile>(*this));
    hooks.currentUserSceneChanged =
        choose(Hook<void(GamePlayer&)>::Bind<&GameManager::OnCurrentUserSceneChanged>(*this));
    m_game->GetMessageManager().SetCallback(choose(MessageManager::DispatchHook::Bind<&GameManager::OnMessage>(*this)));
}

void GameManager::Reset(bool restart)
{
    RemoveAllGameUsers();
    if (m_network)
        m_network->Reset(restart);
    m_environmentPOST = false;
    m_awaitingEnvironment = false;
    m_localUserID = 0;
    // Also at quit, so that each pack says that it closed while the client's log is still open.
    if (FileManager* fileManager = Kernel::GetInstance().GetFileManager())
        fileManager->DeleteAllPakFiles();
}

void GameManager::Update()
{
    if (!m_game)
        return;
    if (HasPendingEnvironment()) {
        MessageParser_HTTP::ReadEnvironment(MessageParser_HTTP::FindEnvironment(m_pendingDocument), *m_game);
        m_pendingDocument.Empty();
    }
    for (uint32_t index = 0; index < m_users.GetCount();) {
        if (m_users.GetAt(index).removeRequested)
            RemoveGameUser(index);
        else
            ++index;
    }
    DeliverPostedEvents();
    ProcessActionCalls();
    SendLocalVoice();
}

// Tells a joined session that the local user entered a scene or left the last.
void GameManager::OnCurrentUserSceneChanged(GamePlayer& player)
{
    const EngineCore::NetworkInfos* infos = Kernel::GetInstance().GetNetworkInfos();
    QMBINConnectionManager* session = m_network ? m_network->GetQMBINManager() : nullptr;
    if (!player.IsLocal() || !session || !infos || infos->currentSessionStatus != ConnectionStatus::Connected)
        return;
    const QMBINCommand command = m_game->GetCurrentUserScene() ? QMBINCommand::SceneChanged : QMBINCommand::SceneLeft;
    session->SendMessage(uint32_t(command));
}

bool GameManager::SetPendingEnvironment(const String& xml)
{
    return m_pendingDocument.CreateFromString(xml.CStr()) && HasPendingEnvironment();
}

void GameManager::AdoptLocalUserID(uint32_t userID)
{
    m_localUserID = userID;
    m_nextUserID = userID + 5;
    m_saveFolder = Kernel::GetInstance().GetHomeDirectory() + "Saves/";
    m_saveFolderCreated = false;
    if (m_game)
        m_game->ChangeDefaultUserID(userID);
    AddNewGameUser(userID, 0);
}

// The document is URL-encoded, as a server would send it, and may be a network configuration as well.
bool GameManager::LoadNetworkEnvironment(const String& address)
{
    if (address.IsEmpty())
        return false;
    if (!address.Contains("file:/")) {
        HTTPConnectionManager* http = m_network ? m_network->GetHTTPManager() : nullptr;
        if (!http)
            return false;
        m_awaitingEnvironment = true;
        http->CreateGetRequest(m_network->BuildAbsoluteURL(address), {},
                               {.data = &GameManager::OnNetworkEnvironment, .dataUser1 = this});
        return true;
    }
    Buffer content;
    if (!ReadFile(WithoutFileScheme(address), content))
        return false;
    if (m_network) {
        ReadNetworkConfiguration(content.GetData(), int32_t(content.GetSize()), content.GetSize(), true, {}, m_network,
                                 nullptr);
        return HasPendingEnvironment();
    }
    return SetPendingEnvironment(String(content.GetText()).DecodeURL());
}

int32_t GameManager::OnNetworkEnvironment(const uint8_t* data, int32_t size, uint32_t length, bool complete,
                                          const String& header, void* manager, void*)
{
    auto& self = *static_cast<GameManager*>(manager);
    // A failure here says nothing of a login that may be under way.
    const int32_t result = size == HTTPResult::kUnusable ? HTTPResult::kUnusable
                                                         : ReadNetworkConfiguration(data, size, length, complete,
                                                                                    header, self.m_network, nullptr);
    if (result != HTTPResult::kWait)
        self.m_awaitingEnvironment = false;
    return result;
}

// Calls are taken in order. One for an action that is still running waits, and the others wait behind it.
void GameManager::ProcessActionCalls()
{
    for (; !m_actionCalls.IsEmpty(); m_actionCalls.RemoveAt(0)) {
        if (!m_actionCalls[0].tag.IsEmpty() && !StartActionCall(m_game, m_actionCalls[0]))
            return;
    }
}

} // namespace Corvane::ClientCore
