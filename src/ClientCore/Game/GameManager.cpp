// The game's arrival and departure, and the step of each frame.
#include "ClientCore/Game/GameManager.h"

#include "ClientCore/Addresses.h"
#include "ClientCore/Messaging/MessageParser_HTTP.h"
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
    // TODO(network): clear the network manager's pointer to this manager.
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
    // TODO(network): reset the network manager with the flag, and clear the environment server's POST flag.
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

// The document is URL-encoded, as a server would send it.
// TODO(network): fetch a remote address, and pass either kind of document through the network configuration reader.
bool GameManager::LoadNetworkEnvironment(const String& address)
{
    Buffer content;
    return address.Contains("file:/") && ReadFile(WithoutFileScheme(address), content) &&
           SetPendingEnvironment(String(content.GetText()).DecodeURL());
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
