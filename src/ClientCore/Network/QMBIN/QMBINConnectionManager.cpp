// The connections and their roles: making a server, pointing a client at one, searching, and the lookups by user.
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"

#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/Peer/PeerTransport.h"
#include "ClientCore/Network/Socket.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace Corvane::ClientCore {

namespace {

using Role = QMBINRequest::Role;

EngineCore::NetworkInfos* KernelInfos(NetworkManager& network)
{
    return network.GetKernel() ? network.GetKernel()->GetNetworkInfos() : nullptr;
}

} // namespace

QMBINConnectionManager::QMBINConnectionManager(NetworkManager& network)
    : m_network(network), m_wakeUp(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    m_context.roundTrip = &m_roundTrip;
    m_mode = ProbeTransport(false);
    RefreshContext();
    RemakeOwnRequests(Role::Client);
}

QMBINConnectionManager::~QMBINConnectionManager()
{
    StopWorker();
    // The connections that close say goodbye with what is left of the game.
    RefreshContext();
    std::scoped_lock lock(m_listMutex);
    m_listener = nullptr;
    m_main = m_voice = nullptr;
    m_requests.RemoveAll();
    m_retired.RemoveAll();
    PeerTransportShutdown(m_peer);
    if (m_wakeUp >= 0)
        close(m_wakeUp);
}

void QMBINConnectionManager::SetWriterTag(std::string_view tag)
{
    m_context.tag = tag == kClientTag ? kClientTag : kServerTag;
}

uint32_t QMBINConnectionManager::GetRequestCount() const
{
    std::scoped_lock lock(m_listMutex);
    return m_requests.GetCount();
}

void QMBINConnectionManager::RefreshContext()
{
    GameManager* game = m_network.GetGameManager();
    m_context.game = game;
    m_context.serving = m_serving;
    m_context.kernelInfos = KernelInfos(m_network);
    m_applicationKey = game ? game->GetApplicationKey() : 0;
    m_anyApplication = game && game->IsPolymorphApplication();
}

bool QMBINConnectionManager::AcceptsApplicationKey(uint32_t key) const
{
    return key == m_applicationKey || m_anyApplication;
}

TransportMode QMBINConnectionManager::ProbeTransport(bool peerSession)
{
    const bool available = PeerTransportAvailable(m_peer, *this, m_peerProvider);
    return peerSession && available ? TransportMode::PeerSession : TransportMode::Sockets;
}

void QMBINConnectionManager::SetPeerSessionProvider(PeerSessionProvider* provider)
{
    if (provider == m_peerProvider)
        return;
    m_peerProvider = provider;
    PeerTransportShutdown(m_peer);
}

NetworkInfos* QMBINConnectionManager::GetPeerNetworkInfos()
{
    return &m_network.GetNetworkInfos();
}

Owned<Transport> QMBINConnectionManager::MakeTransport(TransportMode mode, const String& host, uint16_t port)
{
    if (mode == TransportMode::PeerSession)
        return PeerTransportConnect(m_peer.get(), host);
    if (mode != TransportMode::Sockets)
        return nullptr;
    Owned<Socket> socket = MakeOwned<Socket>();
    if (!socket)
        return nullptr;
    Socket::Settings settings;
    settings.host = host;
    settings.port = port;
    settings.noDelay = true;
    settings.cancel = &m_stopping;
    socket->Configure(std::move(settings));
    return socket;
}

Owned<Transport> QMBINConnectionManager::MakeListener(TransportMode mode, uint16_t port)
{
    if (mode == TransportMode::PeerSession)
        return PeerTransportListen(m_peer.get(), port);
    if (mode != TransportMode::Sockets)
        return nullptr;
    Owned<Socket> socket = MakeOwned<Socket>();
    if (!socket || !socket->Listen(port, m_listenAddress))
        return nullptr;
    return socket;
}

bool QMBINConnectionManager::IsGreetedUserAt(uint32_t userID, uint32_t peerAddress) const
{
    for (const QMBINRequest* request : m_snapshot) {
        if (request->GetRole() == Role::ServedClient && request->IsBound() && !request->IsVoice() &&
            request->GetUserID() == userID && request->GetPeerAddress() == peerAddress)
            return true;
    }
    return false;
}

Owned<QMBINRequest> QMBINConnectionManager::MakeRequest(Role role, bool voice)
{
    Owned<QMBINRequest> request = MakeOwned<QMBINRequest>({}, *this, role, m_mode);
    if (request) {
        request->SetVoice(voice);
        request->SetSerial(++m_nextSerial);
    }
    return request;
}

void QMBINConnectionManager::RemakeOwnRequests(Role role)
{
    const uint32_t mainUser = m_main ? m_main->GetUserID() : 0;
    const uint32_t voiceUser = m_voice ? m_voice->GetUserID() : 0;
    std::scoped_lock lock(m_listMutex);
    RemoveRequest(m_main);
    RemoveRequest(m_voice);
    m_main = m_voice = nullptr;
    Owned<QMBINRequest> main = MakeRequest(role, false);
    Owned<QMBINRequest> voice = MakeRequest(role, true);
    if (!main || !voice)
        return Log::Error(LogCategory::Network, "No memory for the session connections");
    main->SetUserID(mainUser);
    voice->SetUserID(voiceUser);
    m_main = main.get();
    m_voice = voice.get();
    m_requests.InsertAt(0, std::move(main));
    m_requests.InsertAt(1, std::move(voice));
}

QMBINRequest* QMBINConnectionManager::FindBySerial(uint64_t serial) const
{
    for (const Owned<QMBINRequest>& entry : m_requests) {
        if (entry->GetSerial() == serial)
            return entry.get();
    }
    return nullptr;
}

void QMBINConnectionManager::RemoveRequest(const QMBINRequest* request)
{
    if (!request)
        return;
    {
        std::scoped_lock lock(m_listMutex);
        for (uint32_t index = 0; index < m_requests.GetCount(); ++index) {
            if (m_requests[index].get() == request) {
                // The worker's copy of the set, taken before, may still hold it.
                m_retired.Add({std::move(m_requests[index]), m_snapshots.load()});
                m_requests.RemoveAt(index);
                break;
            }
        }
    }
    ReleaseRetired();
}

void QMBINConnectionManager::ReleaseRetired()
{
    const bool running = IsRunning();
    const uint64_t snapshots = m_snapshots.load();
    for (uint32_t index = 0; index < m_retired.GetCount();) {
        if (!running || m_retired[index].snapshot < snapshots)
            m_retired.RemoveAt(index);
        else
            ++index;
    }
}

void QMBINConnectionManager::RemoveServedRequests()
{
    for (uint32_t index = 0; index < m_requests.GetCount();) {
        if (m_requests[index]->GetRole() == Role::ServedClient)
            RemoveRequest(m_requests[index].get());
        else
            ++index;
    }
}

void QMBINConnectionManager::AdoptAccepted()
{
    std::unique_lock accepted(m_acceptMutex, std::try_to_lock);
    if (!accepted || m_accepted.IsEmpty())
        return;
    std::scoped_lock lock(m_listMutex);
    for (Owned<QMBINRequest>& request : m_accepted)
        m_requests.Add(std::move(request));
    m_accepted.RemoveAll();
}

// Worker

void QMBINConnectionManager::Wake()
{
    // Once is enough until the worker has woken: frames are often queued by the thousand.
    if (m_wakePending.exchange(true))
        return;
    const uint64_t one = 1;
    // A counter that is full wakes the worker all the same.
    [[maybe_unused]] const ssize_t written = m_wakeUp >= 0 ? write(m_wakeUp, &one, sizeof(one)) : 0;
}

void QMBINConnectionManager::OnOutputQueued()
{
    Wake();
}

void QMBINConnectionManager::StartWorker()
{
    if (IsRunning())
        return;
    Join();
    m_stopping = false;
    if (!Start())
        Log::Error(LogCategory::Network, "No thread for the session connections");
}

bool QMBINConnectionManager::StopWorker()
{
    m_stopping = true;
    Wake();
    Join();
    m_stopping = false;
    AdoptAccepted();
    ReleaseRetired();
    // That the loop ended by itself goes to the caller: most change the connections, and the statuses with them. News
    // of a new link stays: a link that is kept still waits for its greeting, and one that goes is known by its serial
    // when the news is read.
    bool ended = false;
    std::scoped_lock lock(m_eventMutex);
    for (uint32_t index = 0; index < m_events.GetCount();) {
        if (m_events[index].kind == Event::Kind::Ended) {
            ended = true;
            m_events.RemoveAt(index);
        } else {
            ++index;
        }
    }
    return ended;
}

void QMBINConnectionManager::Post(Event::Kind kind, const QMBINRequest* request)
{
    std::scoped_lock lock(m_eventMutex);
    m_events.Add({kind, request ? request->GetSerial() : 0, request ? request->GetLinkSerial() : 0});
}

// Statuses

void QMBINConnectionManager::ClearSessionStatus()
{
    NetworkInfos& infos = m_network.GetNetworkInfos();
    infos.sessionServerStatus = infos.sessionStatus = LinkStatus::None;
    infos.sessionServerID = infos.sessionID = 0;
    if (EngineCore::NetworkInfos* kernel = KernelInfos(m_network)) {
        kernel->currentServerStatus = kernel->currentSessionStatus = ConnectionStatus::None;
        kernel->currentServerId = kernel->currentSessionId = 0;
    }
}

void QMBINConnectionManager::ForgetWelcome()
{
    m_welcomed = false;
    if (m_voice)
        m_voice->DiscardPendingSound();
}

void QMBINConnectionManager::EndServing()
{
    m_serving = false;
    m_listener = nullptr;
    m_listenPort = 0;
    RemoveServedRequests();
    RemakeOwnRequests(Role::Client);
    m_welcomed = false;
    RefreshContext();
}

void QMBINConnectionManager::SetServerInfos(const String& name)
{
    const uint32_t serverID = Crc32::Compute(name.View());
    const uint32_t sessionID = Crc32::Compute(kDefaultSession);
    NetworkInfos& infos = m_network.GetNetworkInfos();
    if (ServerInfos* server = infos.GetOrAddSessionServer(serverID)) {
        server->displayName = name;
        server->address = m_listener->GetHost();
        server->port = m_listenPort;
        server->session = String(kDefaultSession);
        if (!server->sessions.Get(sessionID))
            server->sessions.Add(sessionID, {String(kDefaultSession), 0});
    }
    infos.sessionServerStatus = infos.sessionStatus = LinkStatus::Connected;
    infos.sessionServerID = serverID;
    infos.sessionID = sessionID;
    if (EngineCore::NetworkInfos* kernel = KernelInfos(m_network)) {
        if (!kernel->servers.Get(serverID))
            kernel->servers.Add(serverID, {name, {}});
        if (EngineCore::ServerInfos* server = kernel->servers.Get(serverID); server && !server->sessions.Get(sessionID))
            server->sessions.Add(sessionID, {String(kDefaultSession), 0});
        kernel->currentServerStatus = kernel->currentSessionStatus = ConnectionStatus::Connected;
        kernel->currentServerId = serverID;
        kernel->currentSessionId = sessionID;
    }
}

// The kernel's requests

void QMBINConnectionManager::CreateServer(uint16_t port)
{
    const bool wasRunning = IsRunning();
    const bool ended = StopWorker();
    m_mode = ProbeTransport(port == 0);
    if (port == 0 && m_mode == TransportMode::Sockets)
        port = QMBINRequest::kNoPort;
    if (port == QMBINRequest::kNoPort) {
        EndServing();
        ClearSessionStatus();
        return;
    }

    Owned<QMBINRequest> listener = MakeRequest(Role::Listener, false);
    if (listener)
        listener->SetHost(m_listenAddress.IsEmpty() ? NetworkManager::GetLocalAddress() : m_listenAddress, port);
    if (!listener || !listener->Listen(port)) {
        // The connections stay as they were, and so does what became of them.
        if (ended)
            ClearSessionStatus();
        if (wasRunning)
            StartWorker();
        return;
    }
    RemoveServedRequests();
    {
        std::scoped_lock lock(m_listMutex);
        m_listener = std::move(listener);
    }
    m_listenPort = port;
    m_serving = true;
    RemakeOwnRequests(Role::Local);
    RefreshContext();
    SetServerInfos(String::Format("%s:%u", m_listener->GetHost().CStr(), unsigned(port)));
    StartWorker();
}

void QMBINConnectionManager::SearchServers(uint16_t port)
{
    if (port == 0) {
        StopWorker();
        m_mode = ProbeTransport(true);
    } else if (port != QMBINRequest::kNoPort && !m_serving) {
        // A search on a port looks on the local network, also after one among the host's peers.
        m_mode = ProbeTransport(false);
    }
    if (port == QMBINRequest::kNoPort || m_mode != TransportMode::Sockets)
        m_discovery.Stop();
    else
        m_discovery.Start(port, m_context.tag);
    if (m_mode == TransportMode::PeerSession && port != QMBINRequest::kNoPort)
        PeerTransportSearch(m_peer.get(), port);
    if (m_mode == TransportMode::Sockets && IsSearching())
        StartWorker();
}

void QMBINConnectionManager::SetHost(const String& host, uint16_t port)
{
    StopWorker();
    m_mode = ProbeTransport(port == QMBINRequest::kPeerPort);
    const bool disconnects = host.IsEmpty() || port == QMBINRequest::kNoPort;
    if (m_serving)
        EndServing();
    if (!m_main || !m_voice)
        return;
    if (GameManager* game = m_network.GetGameManager()) {
        m_main->SetUserID(game->GetLocalUserID());
        m_voice->SetUserID(game->GetLocalUserID());
    }
    // The same server again keeps the link, and the welcome with it.
    if (disconnects || host != m_main->GetHost() || port != m_main->GetPort())
        ForgetWelcome();
    m_main->SetTransportMode(m_mode);
    m_voice->SetTransportMode(m_mode);
    m_main->SetHost(host, port);
    m_voice->SetHost(host, port);
    if (disconnects)
        return ClearSessionStatus();
    StartWorker();
}

void QMBINConnectionManager::Reset()
{
    const bool wasRunning = IsRunning();
    StopWorker();
    {
        std::scoped_lock lock(m_listMutex);
        m_listener = nullptr;
        m_main = m_voice = nullptr;
        m_requests.RemoveAll();
        m_retired.RemoveAll();
    }
    m_serving = false;
    m_listenPort = 0;
    m_discovery.Stop();
    m_disconnectRequested = false;
    m_welcomed = false;
    ClearSessionStatus();
    RefreshContext();
    RemakeOwnRequests(Role::Client);
    if (wasRunning)
        StartWorker();
}

// Lookups, with the requests held

QMBINRequest* QMBINConnectionManager::FindMessageRequest(uint32_t userID) const
{
    if (!m_serving)
        return m_main;
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (!request->IsVoice() && request->GetUserID() == userID && (request.get() != m_main || userID != 0) &&
            (request->GetRole() != Role::ServedClient || request->IsBound()))
            return request.get();
    }
    return nullptr;
}

QMBINRequest* QMBINConnectionManager::FindRequest(uint32_t userID) const
{
    if (!m_serving)
        return m_voice;
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (request->IsVoice() && request->GetUserID() == userID && (request.get() != m_voice || userID != 0) &&
            (request->GetRole() != Role::ServedClient || request->IsBound()))
            return request.get();
    }
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (request->GetUserID() == userID && (request->GetRole() != Role::ServedClient || request->IsBound()))
            return request.get();
    }
    return nullptr;
}

QMBINRequest* QMBINConnectionManager::FindMessageRequestByPeer(const String& peer) const
{
    if (!m_serving)
        return m_main;
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (!request->IsVoice() && request->GetPeerName() == peer && request.get() != m_main)
            return request.get();
    }
    return nullptr;
}

QMBINRequest* QMBINConnectionManager::FindRequestByPeer(const String& peer) const
{
    if (!m_serving)
        return m_voice;
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (request->IsVoice() && request->GetPeerName() == peer && request.get() != m_voice)
            return request.get();
    }
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (request->GetPeerName() == peer)
            return request.get();
    }
    return nullptr;
}

void QMBINConnectionManager::RelayToUsers(std::span<const uint8_t> frame, uint32_t senderID,
                                          std::optional<uint32_t> sceneID)
{
    const GameManager* game = m_network.GetGameManager();
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (request->IsClosed() || request->IsVoice() || request->GetUserID() == senderID ||
            (request->GetRole() == Role::ServedClient && !request->IsBound()))
            continue;
        if (!sceneID || (game && game->GetGameUserSceneID(request->GetUserID()) == *sceneID))
            request->AppendRelayedMessage(frame);
    }
}

void QMBINConnectionManager::BroadcastSystemMessage(uint32_t command, uint32_t userID, uint32_t exceptID)
{
    m_scratch.Empty();
    if (!MessageBuilder_QMBIN::WriteSystemMessage(m_context, userID, command, m_scratch) || m_scratch.IsEmpty())
        return;
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (request->IsClosed() || request->IsVoice() || request->GetUserID() == exceptID ||
            (request->GetRole() == Role::ServedClient && !request->IsBound()))
            continue;
        request->AppendMessage(m_scratch.GetBytes());
    }
}

// Sending for the game

void QMBINConnectionManager::SetOwnUserID(uint32_t userID)
{
    if (m_main && m_voice) {
        m_main->SetUserID(userID);
        m_voice->SetUserID(userID);
    }
}

bool QMBINConnectionManager::SendMessage(uint32_t command)
{
    RefreshContext();
    return m_main && m_main->SendMessage(command);
}

bool QMBINConnectionManager::SendAIMessage(CommandReader& records, uint32_t target)
{
    const GameManager* game = m_network.GetGameManager();
    const uint32_t localID = game ? game->GetLocalUserID() : 0;
    const MessageReader record(records.GetRest());
    const bool scene = record.IsValid() && record.GetAddress().kind == MessageKind::SceneEvent;
    m_scratch.Empty();
    const bool consumed = MessageBuilder_QMBIN::WriteAIMessage(m_context.tag, records, localID, target, &m_scratch);
    if (m_scratch.IsEmpty())
        return consumed;
    // The host is the relay: its own scene events go out as a client's would.
    if (m_serving && scene)
        RelayToUsers(m_scratch.GetBytes(), localID, target);
    else if (QMBINRequest* request = FindMessageRequest(target))
        request->AppendMessage(m_scratch.GetBytes());
    return consumed;
}

} // namespace Corvane::ClientCore
