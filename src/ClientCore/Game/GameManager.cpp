// The game's arrival and departure, and the step of each frame.
#include "ClientCore/Game/GameManager.h"

#include "ClientCore/Addresses.h"
#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkConfiguration.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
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
    // TODO(network): hand out the identifiers of anonymous users from the local one + 5.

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
    // TODO(network): currentUserSceneChanged, which tells a connected session that the user entered or left a scene.
    m_game->GetMessageManager().SetCallback(choose(MessageManager::DispatchHook::Bind<&GameManager::OnMessage>(*this)));
}

void GameManager::Reset(bool closePacks)
{
    RemoveAllGameUsers();
    if (m_network)
        m_network->Reset(closePacks);
    m_environmentPOST = false;
    m_awaitingEnvironment = false;
    m_localUserID = 0;
    if (FileManager* fileManager = Kernel::GetInstance().GetFileManager(); fileManager && closePacks)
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
    // TODO(network): SendLocalVoice.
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

void GameManager::ProcessActionCalls()
{
    // TODO(hud): where the current player has a HUD tree, look the action up ("No Action found named %s"), stop for
    // this frame while it runs ("Action %s already running"), then call it with the arguments and log its description.
    for (const ActionCall& call : m_actionCalls) {
        if (!call.tag.IsEmpty())
            Log::MessageF(LogCategory::None, "Lua call : %s ", "");
    }
    m_actionCalls.RemoveAll();
}

} // namespace Corvane::ClientCore
