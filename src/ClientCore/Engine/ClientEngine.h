// The player application around the kernel: it starts the kernel, owns the client's managers, brings packs in and runs
// their game. The host reaches the one engine of the process through ClientInterface.h. Main thread only.
//
// Nothing but the destructor may be called on an engine whose Init has not succeeded.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/HighLevel/Game/GameOption.h"
#include "EngineCore/LowLevel/Core/Hook.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

namespace Corvane::EngineCore {
class Game;
class GFXDevice;
class Kernel;
class SNDDevice;
} // namespace Corvane::EngineCore

namespace Corvane::ClientCore {

class CacheManager;
class GameManager;
class NetworkManager;
class OptionsManager;

class ClientEngine {
public:
    using PlayMovieHook = Hook<bool(const char* path)>;

    ClientEngine();
    ClientEngine(const ClientEngine&) = delete;
    ClientEngine& operator=(const ClientEngine&) = delete;
    ~ClientEngine();

    // Life cycle
    void SetHomeDirectory(const char* path) { m_homeDirectory = path; }
    // False when the kernel is running already.
    [[nodiscard]] bool Init();
    // A start-up pack runs first, and is told the other two addresses. Without one the application is launched.
    void StartUp(const String& startUpPack, const String& applicationPack, const char* configuration);
    // False does not mean quit: it is also the answer while a pack is on its way.
    bool RunOneFrame();
    void RequestQuit();
    bool HasQuit() const { return m_quitRequested || m_applicationEnded; }
    // Why the game cannot go on; empty while it can, and when it ends of its own accord.
    const String& GetFailure() const { return m_failure; }
    // The address of the pack that is to run next; empty when none is on its way.
    const char* GetAwaitedPack() const;
    float GetAwaitedPackStatus() const;

    // What the host sets
    void SetPlayerMode(PlayerMode mode);
    void SetPlayMovieCallback(PlayMovieHook hook) { m_playMovie = hook; }
    void SetStopMovieCallback(Hook<void()> hook) { m_stopMovie = hook; }
    void SetSurface(void* window, int32_t left, int32_t top, int32_t right, int32_t bottom);
    void SetFullscreen(bool fullscreen);
    void SetViewportRotation(uint32_t code);

    OptionsManager& GetOptionsManager() const { return *m_options; }
    NetworkManager& GetNetworkManager() const { return *m_network; }
    GameManager& GetGameManager() const { return *m_gameManager; }

private:
    enum class State {
        Idle,
        FetchingMainPack,
        RunningMainPack,
        FetchingLaunchedPack, // any game that is running goes on meanwhile
        AwaitingEnvironment,
        RunningLaunchedPack,
    };

    bool CreateManagers();
    void SetKernelHome(const String& fallback);
    void SaveVersionInConfig() const;
    bool RunGame();
    bool ShowsOptions() const;

    // Loading
    void StartLoading();
    void LoadMainPack();
    void LoadLaunchedPack();
    bool ApplyLaunchEnvironment();
    [[nodiscard]] bool LoadApplication(const String& address);
    [[nodiscard]] bool OpenPack(const String& address, String& gameName, String& pluginFolder);
    void AttachGame(const String& address);
    bool FailToLoad(const String& address, const char* cause);
    void UnloadApplication(bool restart);

    // Devices
    GFXDevice* GetStartedGraphicsDevice() const;
    bool StartDevices();
    GFXDevice* CreateGraphicsDevice(void* window);
    void ApplyDisplayOptions();
    void ApplySoundOptions(SNDDevice& sound) const;
    void ApplyNetworkOptions();
    void ApplyFullscreen(GFXDevice& device);
    void ApplyView(GFXDevice& device);
    void ApplyRotation(GFXDevice& device);
    void ApplyShadowLevel();

    // Hooks of the kernel and the game
    bool OnLaunchPack(const String& pack, const String& environment);
    void OnGameOptionChanged(Game& game, GameOption option, uint32_t value);
    void OnApplicationQuit(Game& game);
    bool OnPlayMovie(Game&, const String& path) { return m_playMovie(path.CStr()); }
    void OnStopMovie(Game&) { m_stopMovie(); }

    Kernel* m_kernel = nullptr; // once this engine has started it
    Owned<OptionsManager> m_options;
    Owned<NetworkManager> m_network;
    Owned<GameManager> m_gameManager;
    Owned<CacheManager> m_cache;
    Ref<Game> m_game;

    State m_state = State::Idle;
    bool m_restartPending = true;
    bool m_quitRequested = false;
    bool m_applicationEnded = false;
    uint32_t m_renderFailureCount = 0;
    String m_failure;

    String m_mainPackAddress;
    String m_startUpEnvironment; // XML, for the main pack's game
    String m_launchAddress;
    String m_launchEnvironment; // an address, or XML that begins with "<Env>"

    String m_homeDirectory;
    PlayerMode m_playerMode = PlayerMode::Standalone;
    void* m_renderWindow = nullptr;
    PlayMovieHook m_playMovie;
    Hook<void()> m_stopMovie;
};

} // namespace Corvane::ClientCore
