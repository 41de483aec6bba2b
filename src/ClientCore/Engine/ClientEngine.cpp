// The life cycle and the frame.
#include "ClientCore/Engine/ClientEngine.h"

#include "ClientCore/Cache/CacheManager.h"
#include "ClientCore/Engine/Config.h"
#include "ClientCore/Engine/OptionVariables.h"
#include "ClientCore/Engine/OptionsManager.h"
#include "ClientCore/Engine/SystemInfo.h"
#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <csignal>

namespace Corvane::ClientCore {

namespace {

constexpr uint32_t kToleratedRenderFailures = 3; // over the whole run

} // namespace

ClientEngine::ClientEngine() = default;

ClientEngine::~ClientEngine()
{
    RequestQuit();
    if (m_game)
        UnloadApplication(false);
    m_network = nullptr;
    m_gameManager = nullptr;
    m_cache = nullptr;
    if (m_options)
        SaveVersionInConfig();
    m_options = nullptr;

    // The kernel reports the memory that is still in use.
    for (String* text : {&m_mainPackAddress, &m_startUpEnvironment, &m_launchAddress, &m_launchEnvironment, &m_failure,
                         &m_homeDirectory})
        text->Empty();
    if (m_kernel) {
        m_kernel->SetLaunchPackCallback({});
        m_kernel->Shutdown();
    }
}

bool ClientEngine::Init()
{
    Kernel& kernel = Kernel::GetInstance();
    if (kernel.IsInitialized() || !kernel.Init(RunMode::Player))
        return false;
    m_kernel = &kernel;
    // Writing to a closed connection is to fail, not to end the process.
    std::signal(SIGPIPE, SIG_IGN);

    SetKernelHome(GetConfigFolder());
    if (!CreateDirectory(kernel.GetHomeDirectory()))
        Log::WarningF(LogCategory::None, "Could not create the folder %s", kernel.GetHomeDirectory().CStr());
    kernel.SetLaunchPackCallback(Kernel::LaunchPackHook::Bind<&ClientEngine::OnLaunchPack>(*this));
    if (!CreateManagers())
        return false;

    SaveVersionInConfig();
    LogSystemDescription();
    return true;
}

bool ClientEngine::CreateManagers()
{
    const String& home = m_kernel->GetHomeDirectory();
    if (!(m_options = MakeOwned<OptionsManager>()))
        return false;
    const String logPath = home + "VZRClient.log";
    m_options->SetConfigPath(GetConfigFolder() + Config::kFileName);
    m_options->SetLogPath(logPath);
    m_options->SetShowLog(true);
    m_options->Init(*m_kernel);

    if (!(m_network = MakeOwned<NetworkManager>()) || !(m_gameManager = MakeOwned<GameManager>()))
        return false;
    m_network->Init(m_kernel, m_gameManager.get());
    m_network->SetPlayerMode(m_playerMode);
    m_gameManager->SetNetworkManager(m_network.get());

    if (!(m_cache = MakeOwned<CacheManager>()))
        return false;
    m_cache->Init(*m_network, *m_kernel);
    m_cache->SetEngineFiles({m_options->GetConfigPath(), Config::GetDefaultPath(), logPath});
    m_cache->SetApplication({});
    m_cache->SetEmptyOnApplicationChange(m_options->GetStored().emptyCacheOnQuit);
    return true;
}

// An embedded player has no home of its own.
void ClientEngine::SetKernelHome(const String& fallback)
{
    const String& home = m_homeDirectory.IsEmpty() || m_playerMode == PlayerMode::Embedded ? fallback : m_homeDirectory;
    m_kernel->SetDefaultBasePath(home.EndsWith("/") ? home : home + '/');
}

void ClientEngine::SetPlayerMode(PlayerMode mode)
{
    m_playerMode = mode;
    m_network->SetPlayerMode(mode);
}

bool ClientEngine::ShowsOptions() const
{
    return (m_playerMode == PlayerMode::OptionsScreen || m_playerMode == PlayerMode::AboutScreen) &&
           m_game->GetCurrentPlayer();
}

void ClientEngine::SaveVersionInConfig() const
{
    if (!m_kernel->IsPlayerMode() || m_playerMode != PlayerMode::Embedded)
        return;
    Config config(true, m_options->GetConfigPath());
    config.Set("CurrentVersion", kClientVersion);
    config.Write();
}

void ClientEngine::RequestQuit()
{
    m_quitRequested = true;
    if (m_kernel)
        m_kernel->SetWillShutdown();
}

bool ClientEngine::RunOneFrame()
{
    if (m_restartPending) {
        if (m_state != State::Idle && m_state != State::FetchingLaunchedPack)
            UnloadApplication(true);
        StartLoading();
        return false;
    }
    if (HasQuit()) {
        UnloadApplication(false);
        return false;
    }

    m_network->Update();
    m_kernel->GetFileManager()->Update();

    if (m_state == State::FetchingMainPack && m_cache->GetFileStatus(m_mainPackAddress, false) == CacheStatus::kReady)
        LoadMainPack();
    else if (m_state == State::FetchingLaunchedPack && m_cache->OnFileStatus(m_launchAddress) == CacheStatus::kReady)
        LoadLaunchedPack();

    if (m_state == State::AwaitingEnvironment && ApplyLaunchEnvironment())
        return true;
    return m_game && RunGame();
}

bool ClientEngine::RunGame()
{
    m_gameManager->Update();
    if (m_game->IsRunning())
        m_kernel->RunOneFrame();
    if (m_state == State::RunningLaunchedPack)
        m_applicationEnded = !m_game->IsRunning() && !m_game->IsPaused();
    if (HasQuit())
        return false;

    if (ShowsOptions())
        ReadBackOptionVariables(*m_game->GetCurrentPlayer(), *m_options, *m_cache);

    m_renderFailureCount += m_kernel->HasRenderFailed();
    if (m_renderFailureCount <= kToleratedRenderFailures)
        return true;
    m_failure = m_game->GetApplicationPath() + ": rendering keeps failing";
    m_options->LowerRenderLevelForNextStart();
    OnApplicationQuit(*m_game);
    return false;
}

void ClientEngine::OnApplicationQuit(Game&)
{
    if (m_state == State::RunningLaunchedPack)
        SetFullscreen(false);
}

} // namespace Corvane::ClientCore
