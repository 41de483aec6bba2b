// The client's single owner of networking: the HTTP client, the binary session protocol, the client's network
// tables, the SOCKS proxy settings and the page that relative addresses start from. It answers the kernel's
// networking requests, and once per frame updates both clients and keeps the kernel's network record, which scripts
// read and write, in step with its tables.
//
// Owned by the client engine. Main thread only, but for ReportError, which connecting threads call.
#pragma once

#include "ClientCore/Network/NetworkInfos.h"
#include "ClientCore/Network/Socket.h"
#include "EngineCore/LowLevel/Core/Hook.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

#include <mutex>

namespace Corvane::EngineCore {
class Kernel;
}

namespace Corvane::ClientCore {

class GameManager;
class HTTPConnectionManager;
class QMBINConnectionManager;

class NetworkManager {
public:
    using OpenURLHook = Hook<void(const char* url, const char* target)>;
    static constexpr int32_t kDefaultSessionPort = 5354;

    NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;
    ~NetworkManager();

    // Installs the kernel's networking hooks. Either may be null.
    bool Init(Kernel* kernel, GameManager* gameManager);
    void Shutdown();
    void Update();
    // Drops every server, session and request; `restart` when another application follows.
    void Reset(bool restart);
    void SyncWithKernelNetworkInfos();

    PlayerMode GetPlayerMode() const { return m_playerMode; }
    void SetPlayerMode(PlayerMode mode) { m_playerMode = mode; }
    // Standalone players keep cookies per server.
    bool IsStandalone() const { return m_playerMode != PlayerMode::Embedded; }
    bool IsClosing() const { return m_closing; }

    GameManager* GetGameManager() const { return m_gameManager; }
    void SetGameManager(GameManager* gameManager) { m_gameManager = gameManager; }
    Kernel* GetKernel() const { return m_kernel; }
    HTTPConnectionManager* GetHTTPManager() const { return m_http.get(); }
    QMBINConnectionManager* GetQMBINManager() const { return m_qmbin.get(); }
    NetworkInfos& GetNetworkInfos() { return m_infos; }

    void SetOpenURLCallback(OpenURLHook hook);
    void SetWakeUpCallback(Hook<void()> hook) { m_wakeUp = hook; }
    // Whether bringing the data link up may let a failed connection succeed when tried again.
    bool WakeUpNetwork();
    // An empty host for none.
    void SetProxy(const String& host, int32_t port);
    // Gives a connection about to be made the proxy and the hooks it reports through.
    void ConfigureConnection(Socket::Settings& settings);
    // Any thread. The next update logs it as a warning.
    void ReportError(const char* text);

    // Only the first address of an "http://" page counts; the page is then its folder.
    void SetSourcePage(const String& url);
    const String& GetSourcePage() const { return m_sourcePage; }
    // Relative to the base, or without one to the source page.
    String BuildAbsoluteURL(const String& url, const String& base = {}) const;
    // True when the address has no path. The port is 443 for "https", else 80, unless the address names one.
    static bool SplitURL(std::string_view url, String& host, int32_t& port, bool& tls);
    static void SplitHostPort(std::string_view text, String& host, int32_t& port);
    static String GetLocalAddress();

    // The kernel's hooks
    void OnOpenURL(const String& url, const String& target);
    void OnAuthenticate(const String& url, const String& login, const String& password);
    void OnDisconnect();
    void OnCreateServer(uint16_t port);
    void OnSearchForServers(uint16_t port);

private:
    void ClearSessionState();
    // Points the binary protocol at the chosen server, or away from any, or joins or leaves the chosen session.
    void FollowSessionChoice();

    Kernel* m_kernel = nullptr;
    GameManager* m_gameManager = nullptr;
    Owned<HTTPConnectionManager> m_http;
    Owned<QMBINConnectionManager> m_qmbin;
    NetworkInfos m_infos;
    PlayerMode m_playerMode = PlayerMode::Standalone;
    OpenURLHook m_openURL;
    Hook<void()> m_wakeUp;
    String m_sourcePage = "localhost";
    bool m_sourcePageSet = false;
    String m_proxyHost;
    int32_t m_proxyPort = Socket::kDefaultProxyPort;
    bool m_closing = false;

    std::mutex m_errorMutex;
    String m_lastError;
};

// Resolves a location against the address of the request that it answers.
String ResolveURL(std::string_view base, std::string_view location);

} // namespace Corvane::ClientCore
