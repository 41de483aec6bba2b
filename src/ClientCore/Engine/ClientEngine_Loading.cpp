// From the address of a pack to a running game, and back.
#include "ClientCore/Engine/ClientEngine.h"

#include "ClientCore/Addresses.h"
#include "ClientCore/Cache/CacheManager.h"
#include "ClientCore/Engine/OptionVariables.h"
#include "ClientCore/Engine/OptionsManager.h"
#include "ClientCore/Engine/SystemInfo.h"
#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Messaging/MessageBuilder_QMBIN.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"

namespace Corvane::ClientCore {

namespace {

constexpr const char* kNoEnvironment = "none";

String DescribeText(std::string_view name, String text)
{
    // The ampersand comes first in the table, and so is escaped only once.
    for (const auto& [character, reference] : kDefaultXMLEntities)
        text.Replace(std::string_view(&character, 1), reference);
    return String(R"(<V t="2" n=")") + name + R"(">)" + text + "</V>";
}

String DescribeStartUp(const String& pack, const String& configuration)
{
    return String(R"(<VZRStartUp><VE i="0" n="Startup">)") + DescribeText("VZRStartUpOptions.PackURI", pack) +
           DescribeText("VZRStartUpOptions.ConfigURI", configuration) + "</VE></VZRStartUp>";
}

// A paused game, too, gets its chance to save.
void StopIfStarted(Game& game)
{
    if (game.IsRunning() || game.IsPaused())
        game.Stop();
}

} // namespace

void ClientEngine::StartUp(const String& startUpPack, const String& applicationPack, const char* configuration)
{
    const String environment = configuration ? WithScheme(configuration) : kNoEnvironment;
    if (!startUpPack.IsEmpty()) {
        m_mainPackAddress = startUpPack;
        if (!applicationPack.IsEmpty())
            m_startUpEnvironment = DescribeStartUp(WithScheme(applicationPack), environment);
    } else if (m_playerMode == PlayerMode::Standalone && !applicationPack.IsEmpty()) {
        m_mainPackAddress.Empty();
        OnLaunchPack(WithScheme(applicationPack), environment);
    }
}

bool ClientEngine::OnLaunchPack(const String& pack, const String& environment)
{
    m_launchAddress = pack;
    m_launchEnvironment = environment == kNoEnvironment ? String() : environment;
    m_state = State::FetchingLaunchedPack;
    return true;
}

const char* ClientEngine::GetAwaitedPack() const
{
    switch (m_state) {
    case State::FetchingMainPack: return m_mainPackAddress.CStr();
    case State::FetchingLaunchedPack: return m_launchAddress.CStr();
    default: return "";
    }
}

float ClientEngine::GetAwaitedPackStatus() const
{
    const std::string_view awaited = GetAwaitedPack();
    return awaited.empty() ? CacheStatus::kAbsent : m_cache->GetFileStatus(String(awaited), false);
}

void ClientEngine::StartLoading()
{
    m_quitRequested = m_applicationEnded = m_restartPending = false;
    if (m_playerMode == PlayerMode::Standalone || m_playerMode == PlayerMode::Embedded)
        m_kernel->SetEmbedded(m_playerMode == PlayerMode::Embedded);

    if (m_mainPackAddress.IsEmpty()) {
        Log::Message(LogCategory::Loading, "No Loading Pack");
        m_state = State::FetchingLaunchedPack;
        return;
    }
    m_cache->SetAutoLoadPacks(false);
    m_network->SetSourcePage(m_mainPackAddress);
    m_cache->AddFile({.key = m_mainPackAddress, .url = m_network->BuildAbsoluteURL(m_mainPackAddress)});
    m_state = State::FetchingMainPack;
}

void ClientEngine::LoadMainPack()
{
    if (!LoadApplication(m_mainPackAddress))
        return RequestQuit();

    if (ShowsOptions()) {
        PublishOptionVariables(*m_game->GetCurrentPlayer(), *m_options, m_playerMode);
    } else if (!m_startUpEnvironment.IsEmpty()) {
        Log::Message(LogCategory::Application, m_startUpEnvironment.CStr());
        m_gameManager->SetPendingEnvironment(std::exchange(m_startUpEnvironment, {}));
    }
    m_state = State::RunningMainPack;
}

void ClientEngine::LoadLaunchedPack()
{
    // Copies, since the handlers of the game that makes way could launch yet another pack.
    const String address = m_launchAddress;
    const String environment = m_launchEnvironment;
    if (m_game) {
        StopIfStarted(*m_game);
        m_gameManager->SetGame(nullptr);
        m_game = nullptr;
    }
    if (!LoadApplication(address))
        return RequestQuit();

    const bool expectsEnvironment = environment.BeginsWith("<Env>")
                                        ? m_gameManager->SetPendingEnvironment(environment)
                                        : m_gameManager->LoadNetworkEnvironment(environment);
    if (!expectsEnvironment && !environment.IsEmpty())
        Log::WarningF(LogCategory::Application, "Cannot load the launch environment of %s", address.CStr());
    m_launchEnvironment = expectsEnvironment ? environment : String();
    m_state = State::AwaitingEnvironment;
}

// Whether the frame went into waiting for the environment or applying it, so that the game must not run in it.
bool ClientEngine::ApplyLaunchEnvironment()
{
    bool expected = !m_launchEnvironment.IsEmpty();
    if (expected && !m_gameManager->HasPendingEnvironment() && !m_gameManager->IsAwaitingEnvironment()) {
        Log::WarningF(LogCategory::Application, "The launch environment %s did not arrive", m_launchEnvironment.CStr());
        m_launchEnvironment.Empty();
        expected = false;
    }
    if (expected) {
        if (!m_gameManager->HasPendingEnvironment())
            return true;
        m_gameManager->Update();
        m_launchEnvironment.Empty();
    }
    m_state = State::RunningLaunchedPack;
    return expected;
}

bool ClientEngine::LoadApplication(const String& address)
{
    Log::MessageF(LogCategory::Loading, "Loading %s", address.CStr());
    m_network->SetSourcePage(m_mainPackAddress);
    if (!StartDevices()) {
        constexpr const char* kCause = "Cannot create Graphics Device";
        Log::ErrorF(LogCategory::GraphicsDevice, "%s[HTTP]VENDOR=%s", kCause, GetDisplayDeviceName().CStr());
        return FailToLoad(address, kCause);
    }

    String gameName(GameFactory::GetFolder());
    String pluginFolder = m_kernel->GetHomeDirectory();
    if (!OpenPack(address, gameName, pluginFolder)) {
        Log::MessageF(LogCategory::Loading, "%s failed to load", address.CStr());
        m_gameManager->InitGame(nullptr, {});
        return FailToLoad(address, "Cannot open the pack");
    }

    GameFactory* factory = m_kernel->GetGameFactory();
    if (!factory || !(m_game = factory->CreateGame(gameName))) {
        constexpr const char* kCause = "Cannot load Application";
        Log::ErrorF(LogCategory::Application, "%s : %s", kCause, gameName.CStr());
        return FailToLoad(address, kCause);
    }
    if (!pluginFolder.IsEmpty())
        m_game->SetPluginFolder(pluginFolder);
    AttachGame(address);
    return true;
}

bool ClientEngine::FailToLoad(const String& address, const char* cause)
{
    m_failure = WithoutFileScheme(address) + ": " + cause;
    return false;
}

bool ClientEngine::OpenPack(const String& address, String& gameName, String& pluginFolder)
{
    Owned<PakFile> pack = MakeOwned<PakFile>();
    const PakOpenOptions options{.offset = m_cache->GetFileDataOffset(address),
                                 .mainEntry = &gameName,
                                 .pluginFolder = &pluginFolder,
                                 .downloaded = !IsLocalAddress(address)};
    if (!pack || !pack->Open(m_cache->GetCacheFilePath(address), options))
        return false;
    Log::MessageF(LogCategory::Loading, "%s loaded", address.CStr());
    pack->SetEnabled(true);
    FileManager* fileManager = m_kernel->GetFileManager();
    return fileManager && fileManager->AddPakFile(std::move(pack));
}

void ClientEngine::AttachGame(const String& address)
{
    // The main pack only leads to an application, and has no storage of its own.
    const bool isMainPack = m_state == State::FetchingMainPack;
    const String application = isMainPack ? String() : address;
    SetKernelHome(m_kernel->GetHomeDirectory());
    m_cache->SetApplication(application);
    m_cache->SetAutoLoadPacks(!isMainPack);
    ApplyNetworkOptions();

    m_game->SetOption(GameOption::Fullscreen, m_options->IsFullscreen(), false);
    m_game->SetOption(GameOption::NetworkStreamsUseBrowser, m_playerMode == PlayerMode::Embedded, false);
    if (HTTPConnectionManager* http = m_network->GetHTTPManager())
        http->SetUseExternalTransport(m_playerMode == PlayerMode::Embedded);
    m_game->SetApplicationPath(m_cache->GetCacheFilePath(address));
    Log::MessageF(LogCategory::Application, "Application Pack Path : %s (from %s)",
                  m_game->GetApplicationFolder().CStr(), address.CStr());

    GameHooks& hooks = m_game->GetHooks();
    hooks.optionChanged = hooks.optionChanged.Bind<&ClientEngine::OnGameOptionChanged>(*this);
    hooks.quit = hooks.quit.Bind<&ClientEngine::OnApplicationQuit>(*this);
    if (m_playMovie)
        hooks.playOverlayExternalMovie = hooks.playOverlayExternalMovie.Bind<&ClientEngine::OnPlayMovie>(*this);
    if (m_stopMovie)
        hooks.stopOverlayExternalMovie = hooks.stopOverlayExternalMovie.Bind<&ClientEngine::OnStopMovie>(*this);

    m_gameManager->InitGame(m_game, application);
}

void ClientEngine::UnloadApplication(bool restart)
{
    const Ref<Game> game = std::exchange(m_game, nullptr);
    m_state = State::Idle;
    m_gameManager->Reset(restart);
    m_cache->SetApplication({});
    m_gameManager->InitGame(nullptr, {});
    if (game) {
        StopIfStarted(*game);
        game->GetHooks() = {};
    }
    m_launchAddress.Empty();
    m_launchEnvironment.Empty();
    MessageBuilder_QMBIN::ReleaseFrameScratchBuffer();
}

} // namespace Corvane::ClientCore
