#include "ClientCore/Network/NetworkManager.h"

#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkConfiguration.h"
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

namespace Corvane::ClientCore {

namespace {

constexpr LogCategory kLog = LogCategory::Network;

bool BeginsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() &&
           std::ranges::equal(text.substr(0, prefix.size()), prefix,
                              [](char a, char b) { return Ascii::ToLower(a) == Ascii::ToLower(b); });
}

bool ContainsIgnoringCase(std::string_view text, std::string_view part)
{
    for (size_t start = 0; start + part.size() <= text.size(); ++start) {
        if (BeginsWithIgnoringCase(text.substr(start), part))
            return true;
    }
    return false;
}

// The scheme and host part of an address: everything before the first "/" at index 10 or later.
std::string_view SchemeAndHost(std::string_view url)
{
    const size_t slash = url.size() > 10 ? url.find('/', 10) : std::string_view::npos;
    return slash == std::string_view::npos ? url : url.substr(0, slash);
}

bool IsPrivateAddress(uint32_t address)
{
    const uint8_t first = address >> 24, second = (address >> 16) & 0xFF;
    return first == 10 || (first == 172 && second >= 16 && second <= 31) || (first == 192 && second == 168);
}

// The server's sessions as the client last heard them. The one that scripts chose stays, and the client learns it.
void CopySessions(ServerInfos& server, EngineCore::ServerInfos& kernelServer, uint32_t chosenID)
{
    for (uint32_t index = 0; index < server.sessions.GetCount(); ++index) {
        const SessionInfos& session = server.sessions.GetAt(index);
        const uint32_t id = server.sessions.GetKeyAt(index);
        if (!kernelServer.sessions.Set(id, {session.name, session.userCount}))
            kernelServer.sessions.Add(id, {session.name, session.userCount});
    }
    if (const EngineCore::SessionInfos* chosen = kernelServer.sessions.Get(chosenID);
        chosen && !server.sessions.Get(chosenID))
        server.sessions.Add(chosenID, {chosen->name, chosen->userCount});
    kernelServer.sessions.RemoveIf(
        [&](uint32_t id, const EngineCore::SessionInfos&) { return !server.sessions.Get(id); });
}

} // namespace

NetworkManager::NetworkManager() = default;

NetworkManager::~NetworkManager()
{
    Shutdown();
}

bool NetworkManager::Init(Kernel* kernel, GameManager* gameManager)
{
    m_kernel = kernel;
    m_gameManager = gameManager;
    if (!m_http && (m_http = MakeOwned<HTTPConnectionManager>({}, *this)))
        m_http->SetOpenURLCallback(m_openURL);
    if (!m_qmbin)
        m_qmbin = MakeOwned<QMBINConnectionManager>({}, *this);
    if (!kernel)
        return true;
    kernel->SetOpenURLCallback(Kernel::OpenURLHook::Bind<&NetworkManager::OnOpenURL>(*this));
    kernel->SetAuthenticateCallback(Kernel::AuthenticateHook::Bind<&NetworkManager::OnAuthenticate>(*this));
    kernel->SetDisconnectCallback(Hook<void()>::Bind<&NetworkManager::OnDisconnect>(*this));
    kernel->SetCreateServerCallback(Kernel::PortHook::Bind<&NetworkManager::OnCreateServer>(*this));
    kernel->SetSearchForServersCallback(Kernel::PortHook::Bind<&NetworkManager::OnSearchForServers>(*this));
    if (m_qmbin)
        m_qmbin->SetWriterTag(kernel->GetRunMode() == RunMode::Player ? kClientTag : kServerTag);
    return true;
}

void NetworkManager::Shutdown()
{
    m_closing = true;
    if (m_kernel) {
        m_kernel->SetOpenURLCallback({});
        m_kernel->SetCreateServerCallback({});
        m_kernel->SetSearchForServersCallback({});
        m_kernel->SetAuthenticateCallback({});
        m_kernel->SetDisconnectCallback({});
        m_kernel = nullptr;
    }
    m_http = nullptr;
    m_qmbin = nullptr;
    if (m_gameManager)
        m_gameManager->SetNetworkManager(nullptr);
    m_gameManager = nullptr;
}

void NetworkManager::SetOpenURLCallback(OpenURLHook hook)
{
    m_openURL = hook;
    if (m_http)
        m_http->SetOpenURLCallback(hook);
}

void NetworkManager::OnOpenURL(const String& url, const String& target)
{
    if (m_http)
        m_http->OpenURL(url, target);
    else if (!url.IsEmpty())
        m_openURL(url.CStr(), target.IsEmpty() ? "_self" : target.CStr());
}

bool NetworkManager::WakeUpNetwork()
{
    // The host's hook tells nothing of its outcome, so the attempt counts as failed.
    m_wakeUp();
    return false;
}

void NetworkManager::SetProxy(const String& host, int32_t port)
{
    m_proxyHost = host;
    m_proxyPort = port;
}

void NetworkManager::ConfigureConnection(Socket::Settings& settings)
{
    settings.proxyHost = m_proxyHost;
    settings.proxyPort = m_proxyPort;
    settings.wakeUp = Hook<bool()>::Bind<&NetworkManager::WakeUpNetwork>(*this);
    settings.proxyRefusal = Hook<void(const char*)>::Bind<&NetworkManager::ReportError>(*this);
}

void NetworkManager::ReportError(const char* text)
{
    const std::scoped_lock lock(m_errorMutex);
    m_lastError = text;
}

void NetworkManager::Update()
{
    if (m_qmbin)
        m_qmbin->Update();
    if (m_http)
        m_http->Update();
    if (m_kernel && m_kernel->IsInitialized())
        SyncWithKernelNetworkInfos();
    String error;
    {
        const std::scoped_lock lock(m_errorMutex);
        error = std::exchange(m_lastError, {});
    }
    if (!error.IsEmpty()) {
        Log::Warning(kLog, error.CStr());
        m_infos.sessionServerStatus = LinkStatus::None;
        m_infos.sessionStatus = LinkStatus::None;
    }
}

void NetworkManager::Reset(bool restart)
{
    m_closing = true;
    m_infos = NetworkInfos();
    if (EngineCore::NetworkInfos* kernelInfos = m_kernel ? m_kernel->GetNetworkInfos() : nullptr) {
        kernelInfos->servers.RemoveAll(true);
        kernelInfos->status = EngineCore::NetworkStatus::None;
        kernelInfos->currentServerId = kernelInfos->currentSessionId = 0;
        kernelInfos->currentServerStatus = kernelInfos->currentSessionStatus = ConnectionStatus::None;
        kernelInfos->currentPingDelay = kernelInfos->averagePingDelay = 0.0f;
    }
    if (m_kernel && m_kernel->IsInitialized())
        SyncWithKernelNetworkInfos();
    if (m_http)
        m_http->CancelAllRequests(restart);
    if (m_qmbin)
        m_qmbin->Reset();
    m_closing = !restart;
}

void NetworkManager::SyncWithKernelNetworkInfos()
{
    EngineCore::NetworkInfos* kernelInfos = m_kernel ? m_kernel->GetNetworkInfos() : nullptr;
    if (!kernelInfos)
        return;
    EngineCore::NetworkInfos& k = *kernelInfos;
    NetworkInfos& c = m_infos;
    bool changed = false;
    k.status = EngineCore::NetworkStatus(c.networkStatus);

    // The scripts' choice of a server and a session goes to the client's tables.
    if (k.currentServerStatus == ConnectionStatus::Pending && k.currentServerId != c.sessionServerID) {
        c.sessionServerID = k.currentServerId;
        c.sessionServerStatus = k.currentServerId ? LinkStatus::Pending : LinkStatus::None;
        k.currentServerStatus = ConnectionStatus(c.sessionServerStatus);
        changed = true;
    } else {
        k.currentServerStatus = ConnectionStatus(c.sessionServerStatus);
    }
    if (k.currentSessionStatus == ConnectionStatus::Pending && k.currentSessionId != c.sessionID &&
        c.sessionServerStatus == LinkStatus::Connected) {
        c.sessionID = k.currentSessionId;
        c.sessionStatus = k.currentSessionId ? LinkStatus::Pending : LinkStatus::None;
        k.currentSessionStatus = ConnectionStatus(c.sessionStatus);
        changed = true;
    } else if (k.currentSessionStatus != ConnectionStatus::Pending || k.currentSessionId == c.sessionID) {
        k.currentSessionStatus = ConnectionStatus(c.sessionStatus);
    }

    // Servers that either side knows, the other learns.
    for (uint32_t index = 0; index < k.servers.GetCount(); ++index) {
        const uint32_t id = k.servers.GetKeyAt(index);
        if (c.sessionServers.Get(id))
            continue;
        const String name = k.servers.GetAt(index).name;
        Log::MessageF(LogCategory::None, "----- BuildHostName %s - %s", name.CStr(), "");
        if (ServerInfos* server = c.GetOrAddSessionServer(id)) {
            server->displayName = name;
            SplitHostPort(name, server->address, server->port);
            c.sessionServerStatus = LinkStatus::Pending;
            k.currentServerStatus = ConnectionStatus::Pending;
        }
    }
    for (const ServerInfos& server : c.sessionServers.GetValues()) {
        if (!k.servers.Get(server.id))
            k.servers.Add(server.id, {server.displayName, {}});
    }

    // The environment server that a configuration named.
    const uint32_t current = Crc32::Compute(k.environmentURL.View());
    if (current != c.currentServerID) {
        c.currentServerID = current;
        if (c.dataServerID == 0)
            c.dataServerID = current;
        if (m_gameManager)
            m_gameManager->SetServerChanged();
        if (ServerInfos* server = c.GetCurrentServerInfos(); server && server->address != k.environmentURL) {
            server->address = k.environmentURL;
            server->session.Empty();
        }
    }

    if (c.sessionServerStatus == LinkStatus::Connected) {
        ServerInfos* server = c.sessionServers.Get(c.sessionServerID);
        EngineCore::ServerInfos* kernelServer = k.servers.Get(c.sessionServerID);
        if (server && kernelServer && c.sessionStatus != LinkStatus::Connected)
            CopySessions(*server, *kernelServer, k.currentSessionId);
        if (server) {
            k.currentPingDelay = server->lastRoundTrip;
            k.averagePingDelay = server->meanRoundTrip;
        }
    }
    if (changed)
        FollowSessionChoice();
}

void NetworkManager::FollowSessionChoice()
{
    if (!m_qmbin)
        return;
    switch (m_infos.sessionServerStatus) {
    case LinkStatus::None: m_qmbin->SetHost({}, QMBINRequest::kNoPort); break;
    case LinkStatus::Pending:
        if (const ServerInfos* server = m_infos.sessionServers.Get(m_infos.sessionServerID);
            server && server->port >= 0 && server->port <= 0xFFFF)
            m_qmbin->SetHost(server->address, uint16_t(server->port));
        else
            m_qmbin->SetHost({}, QMBINRequest::kNoPort);
        break;
    case LinkStatus::Connected:
        if (m_infos.sessionStatus == LinkStatus::None)
            m_qmbin->SendMessage(uint32_t(QMBINCommand::LeaveSession));
        else if (m_infos.sessionStatus == LinkStatus::Pending)
            m_qmbin->SendMessage(uint32_t(QMBINCommand::JoinSession));
        break;
    }
}

// Addresses

void NetworkManager::SetSourcePage(const String& url)
{
    if (m_sourcePageSet || !m_http || !ContainsIgnoringCase(url, "http://"))
        return;
    const uint32_t slash = url.FindLast("/");
    m_sourcePage = slash == String::kNotFound ? url : url.Left(slash + 1);
    m_sourcePageSet = true;
    m_http->SetSourcePage(m_sourcePage);
    Log::MessageF(LogCategory::None, "change Source Page to %s ", m_sourcePage.CStr());
}

String NetworkManager::BuildAbsoluteURL(const String& url, const String& base) const
{
    if (url.Contains("://"))
        return url;
    const String& page = base.IsEmpty() ? (m_sourcePageSet ? m_sourcePage : String()) : base;
    if (page.IsEmpty())
        return url;
    if (url.BeginsWith("/"))
        return String(SchemeAndHost(page)) + url.View();
    return page + url.View();
}

bool NetworkManager::SplitURL(std::string_view url, String& host, int32_t& port, bool& tls)
{
    tls = BeginsWithIgnoringCase(url, "https");
    const size_t scheme = url.find("://");
    const size_t start = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t slash = url.find('/', start);
    std::string_view hostPart = url.substr(start, slash == std::string_view::npos ? slash : slash - start);
    port = tls ? 443 : 80;
    if (const size_t colon = hostPart.find(':'); colon != std::string_view::npos) {
        port = 0;
        for (const char c : hostPart.substr(colon + 1)) {
            if (!Ascii::IsDigit(c) || port > 0xFFFF) {
                port = -1;
                break;
            }
            port = port * 10 + (c - '0');
        }
        hostPart = hostPart.substr(0, colon);
    }
    host = String(hostPart);
    return slash == std::string_view::npos;
}

void NetworkManager::SplitHostPort(std::string_view text, String& host, int32_t& port)
{
    const size_t colon = text.find(':');
    host = String(text.substr(0, colon));
    port =
        colon == std::string_view::npos ? kDefaultSessionPort : std::atoi(std::string(text.substr(colon + 1)).c_str());
}

String NetworkManager::GetLocalAddress()
{
    char name[256] = {};
    if (gethostname(name, sizeof(name) - 1) != 0)
        return {};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0)
        return {};
    String result = name;
    for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
        const in_addr address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr;
        if (IsPrivateAddress(ntohl(address.s_addr)) && address.s_addr != 0xFFFFFFFF) {
            char text[INET_ADDRSTRLEN];
            result = inet_ntop(AF_INET, &address, text, sizeof(text));
        }
    }
    freeaddrinfo(found);
    return result;
}

String ResolveURL(std::string_view base, std::string_view location)
{
    if (location.find("://") != std::string_view::npos)
        return String(location);
    const size_t scheme = base.find("://");
    if (location.starts_with("//"))
        return String(base.substr(0, scheme == std::string_view::npos ? 0 : scheme + 1)) + location;
    const size_t hostStart = scheme == std::string_view::npos ? 0 : scheme + 3;
    const size_t pathStart = std::min(base.find('/', hostStart), base.size());
    if (location.starts_with('/'))
        return String(base.substr(0, pathStart)) + location;
    std::string_view path = base.substr(pathStart);
    path = path.substr(0, std::min(path.find('?'), path.size()));
    const size_t lastSlash = path.rfind('/');
    return String(base.substr(0, pathStart)) +
           (lastSlash == std::string_view::npos ? "/" : path.substr(0, lastSlash + 1)) + location;
}

// The kernel's networking hooks

void NetworkManager::ClearSessionState()
{
    m_infos.sessionServerID = m_infos.sessionID = 0;
    m_infos.sessionServerStatus = m_infos.sessionStatus = LinkStatus::None;
    m_infos.sessionServers.RemoveAll(true);
    if (EngineCore::NetworkInfos* kernelInfos = m_kernel ? m_kernel->GetNetworkInfos() : nullptr)
        kernelInfos->servers.RemoveAll(true);
}

void NetworkManager::OnAuthenticate(const String& url, const String& login, const String& password)
{
    if (!m_http)
        return;
    ClearSessionState();
    const ServerInfos* known = m_infos.GetAuthServerInfos();
    const String address = url.IsEmpty() ? (known ? known->address : String()) : url;
    if (address.IsEmpty())
        return;
    if (m_infos.authServerID == 0)
        m_infos.authServerID = Crc32::Compute(address.View());
    ServerInfos* server = m_infos.GetAuthServerInfos();
    if (!server)
        return;
    if (server->address.IsEmpty())
        server->address = address;
    m_infos.networkStatus = NetworkStatus::Pending;
    // Encoded, so that a "&" or "=" in either stays inside its own field.
    m_http->AddPostValue("LOGIN", String(login).EncodeURL().View());
    m_http->AddPostValue("PWD", String(password).EncodeURL().View());
    m_http->CreatePostRequest(address, server->session, {.data = &ReadNetworkConfiguration, .dataUser1 = this});
}

void NetworkManager::OnCreateServer(uint16_t port)
{
    if (m_qmbin)
        m_qmbin->CreateServer(port);
}

void NetworkManager::OnSearchForServers(uint16_t port)
{
    if (!m_qmbin)
        return;
    ClearSessionState();
    m_infos.networkStatus = NetworkStatus::Pending;
    m_qmbin->SearchServers(port);
}

void NetworkManager::OnDisconnect()
{
    if (!m_http)
        return;
    if (m_qmbin) {
        m_qmbin->SetHost({}, QMBINRequest::kNoPort);
        m_qmbin->SearchServers(QMBINRequest::kNoPort);
    }
    m_infos.networkStatus = NetworkStatus::None;
    m_infos.sessionServerStatus = m_infos.sessionStatus = LinkStatus::None;
    m_infos.sessionServerID = m_infos.currentServerID = m_infos.dataServerID = 0;
    m_infos.sessionServers.RemoveAll(true);
    m_infos.configuredServers.RemoveAll(true);
    if (EngineCore::NetworkInfos* kernelInfos = m_kernel ? m_kernel->GetNetworkInfos() : nullptr) {
        kernelInfos->servers.RemoveAll(true);
        kernelInfos->currentServerId = 0;
        kernelInfos->environmentURL.Empty();
    }
    SyncWithKernelNetworkInfos();
}

} // namespace Corvane::ClientCore
