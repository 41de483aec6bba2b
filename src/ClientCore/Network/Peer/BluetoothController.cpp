#include "ClientCore/Network/Peer/BluetoothController.h"

#include "ClientCore/Messaging/QMBINFrame.h"
#include "ClientCore/Network/NetworkInfos.h"
#include "ClientCore/Network/Peer/PeerTransport.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

namespace {

constexpr LogCategory kLog = LogCategory::Network;
constexpr const char* kStateNames[] = {"Available", "Unavailable", "Connected", "Disconnected", "Connecting"};

void Say(const char* text)
{
    Log::Message(kLog, text);
}

} // namespace

BluetoothController::BluetoothController(PeerSessionProvider* provider) : m_provider(provider)
{
    if (!m_provider)
        Say("===== BluetoothController not available =====");
    Say("===== BluetoothController initialized =====");
}

BluetoothController::~BluetoothController()
{
    Say("===== BluetoothController shutdown =====");
    Owned<PeerSession> session;
    Array<Owned<PeerTransport>> joined;
    {
        std::lock_guard lock(m_mutex);
        m_serverFound.Empty();
        session = TearDownLocked();
        std::swap(joined, m_joined);
    }
}

void BluetoothController::SetQMBINConnectionManager(PeerTransportOwner* owner)
{
    Say("===== Set Manager =====");
    std::lock_guard lock(m_mutex);
    m_owner = owner;
}

Owned<PeerSession> BluetoothController::TearDownLocked()
{
    for (PeerTransport* transport : m_transports)
        transport->End();
    m_connectedPeers.RemoveAll();
    if (!m_session)
        return nullptr;
    Say("===== session shutdown =====");
    m_session->DisconnectAll();
    m_session->SetAvailable(false);
    m_session->SetDataHandler(nullptr);
    m_session->SetDelegate(nullptr);
    return std::move(m_session);
}

bool BluetoothController::SearchBluetoothServer(uint16_t)
{
    if (!IsBluetoothAvailable())
        return false;
    Say("===== Search for peers =====");
    Owned<PeerSession> old;
    Array<Owned<PeerTransport>> joined;
    std::lock_guard lock(m_mutex);
    old = TearDownLocked();
    std::swap(joined, m_joined);
    m_hosting = false;
    m_serverFound.Empty();
    Say("===== creating client session =====");
    m_session = m_provider->CreateSession(PeerSessionMode::Client);
    if (!m_session)
        return false;
    m_session->SetDelegate(this);
    m_session->SetAvailable(true);
    return true;
}

bool BluetoothController::CreateBluetoothServer(uint16_t)
{
    if (!IsBluetoothAvailable())
        return false;
    Owned<PeerSession> old;
    Array<Owned<PeerTransport>> joined;
    std::lock_guard lock(m_mutex);
    m_hosting = true;
    old = TearDownLocked();
    std::swap(joined, m_joined);
    Say("===== creating Server session with id =====");
    m_session = m_provider->CreateSession(PeerSessionMode::Server);
    if (!m_session) {
        m_hosting = false;
        return false;
    }
    m_session->SetDelegate(this);
    m_session->SetAvailable(true);
    return true;
}

bool BluetoothController::IsHosting() const
{
    std::lock_guard lock(m_mutex);
    return m_hosting;
}

void BluetoothController::StopHosting()
{
    Owned<PeerSession> old;
    Array<Owned<PeerTransport>> joined;
    std::lock_guard lock(m_mutex);
    if (!m_hosting)
        return;
    m_hosting = false;
    old = TearDownLocked();
    std::swap(joined, m_joined);
}

Owned<Transport> BluetoothController::MakeConnection(const String& peer)
{
    Owned<PeerTransport> transport = MakeOwned<PeerTransport>({}, *this, peer, false);
    if (!transport)
        return nullptr;
    std::lock_guard lock(m_mutex);
    m_transports.Add(transport.get());
    return transport;
}

BluetoothController::ConnectResult BluetoothController::Connect(PeerTransport& transport)
{
    Log::MessageF(kLog, "===== BluetoothController Connect to %s. =====", transport.GetPeer().CStr());
    std::lock_guard lock(m_mutex);
    if (!m_session || m_hosting)
        return ConnectResult::Impossible;
    if (!m_connectedPeers.Contains(transport.GetPeer()))
        return ConnectResult::NotYet;
    transport.SetConnected(true);
    return ConnectResult::Linked;
}

void BluetoothController::Close(PeerTransport& transport)
{
    Owned<PeerSession> old;
    std::lock_guard lock(m_mutex);
    if (!transport.IsConnected())
        return;
    Log::MessageF(kLog, "===== BluetoothController Disconnect to %s. =====", transport.GetPeer().CStr());
    transport.SetConnected(false);
    if (!m_session)
        return;
    if (transport.IsServed()) {
        Say("===== Disconnect peer =====");
        m_session->DisconnectPeer(transport.GetPeer());
        return;
    }
    // The client's connections share one link, which goes with the last of them.
    const bool shared = std::ranges::any_of(m_transports, [&](const PeerTransport* other) {
        return !other->IsServed() && other->IsConnected() && other->GetPeer() == transport.GetPeer();
    });
    if (!shared) {
        Say("===== Disconnect =====");
        m_serverFound.Empty();
        old = TearDownLocked();
    }
}

void BluetoothController::Forget(PeerTransport& transport)
{
    std::lock_guard lock(m_mutex);
    m_transports.Remove(&transport);
}

int32_t BluetoothController::SendData(PeerTransport& transport, std::span<const uint8_t> bytes)
{
    Say("===== BluetoothController should send Data =====");
    std::lock_guard lock(m_mutex);
    if (!m_session)
        return 0;
    if (!transport.IsConnected() || !m_session->SendReliable(bytes, transport.GetPeer()))
        return Transport::kFailed;
    Log::MessageF(kLog, "===== BluetoothController SendData %i to %s=====", int(bytes.size()),
                  transport.GetPeer().CStr());
    return int32_t(bytes.size());
}

Owned<Transport> BluetoothController::TakeJoinedPeer()
{
    std::lock_guard lock(m_mutex);
    if (m_joined.IsEmpty())
        return nullptr;
    Owned<Transport> taken = std::move(m_joined[0]);
    m_joined.RemoveAt(0);
    return taken;
}

bool BluetoothController::HasJoinedPeer() const
{
    std::lock_guard lock(m_mutex);
    return !m_joined.IsEmpty();
}

PeerTransport* BluetoothController::FindLocked(const String& peer, bool served) const
{
    for (PeerTransport* transport : m_transports) {
        if (transport->IsServed() == served && transport->GetPeer() == peer && (served || transport->IsConnected()))
            return transport;
    }
    return nullptr;
}

void BluetoothController::Wake()
{
    if (m_owner)
        m_owner->OnPeerActivity();
}

void BluetoothController::OnConnectionRequest(PeerSession& session, const String& peer)
{
    Say("===== did Receive Connection Request From Peer =====");
    std::lock_guard lock(m_mutex);
    if (&session != m_session.get())
        return;
    Log::MessageF(kLog, "===== connection request from: %s : %s", peer.CStr(), session.GetDisplayName(peer).CStr());
    if (!m_hosting) {
        session.Deny(peer);
        Say("connection denied!");
    } else if (session.Accept(peer)) {
        Say("connection accepted");
    } else {
        Say("acceptConnectionFromPeer failed!");
    }
}

void BluetoothController::OnPeerStateChanged(PeerSession& session, const String& peer, PeerState state)
{
    std::lock_guard lock(m_mutex);
    if (&session != m_session.get())
        return;
    const String displayName = session.GetDisplayName(peer);
    const size_t stateIndex = size_t(state);
    Log::MessageF(kLog, "===== didChangeState %s(%s): %s =====", displayName.CStr(), peer.CStr(),
                  stateIndex < std::size(kStateNames) ? kStateNames[stateIndex] : "");

    if (state == PeerState::Disconnected) {
        m_connectedPeers.Remove(peer);
        for (PeerTransport* transport : m_transports) {
            if (transport->GetPeer() == peer && transport->IsServed() == m_hosting)
                transport->End();
        }
        Wake();
        return;
    }
    if (m_hosting) {
        if (state != PeerState::Connected)
            return;
        session.SetDataHandler(this);
        m_connectedPeers.AddIfNotPresent(peer);
        Owned<PeerTransport> joined = MakeOwned<PeerTransport>({}, *this, peer, true);
        if (!joined)
            return;
        m_transports.Add(joined.get());
        m_joined.Add(std::move(joined));
        Wake();
        return;
    }
    if (state == PeerState::Available && m_serverFound.IsEmpty()) {
        m_serverFound = peer;
        Log::MessageF(kLog, "===== connecting to server %s=====", peer.CStr());
        session.Connect(peer, kConnectSeconds);
    } else if (state == PeerState::Connected && peer == m_serverFound) {
        m_connectedPeers.AddIfNotPresent(peer);
        if (NetworkInfos* infos = m_owner ? m_owner->GetPeerNetworkInfos() : nullptr) {
            if (ServerInfos* server = infos->GetOrAddSessionServer(Crc32::Compute(displayName.View()))) {
                server->address = peer;
                server->port = 0;
                server->displayName = displayName;
                server->session = kDefaultSessionName;
            }
            if (infos->networkStatus == NetworkStatus::Pending)
                infos->networkStatus = NetworkStatus::SearchFinished;
        }
        Say("===== server really found =====");
        session.SetDataHandler(this);
        session.SetAvailable(true);
    }
}

void BluetoothController::OnConnectionFailed(PeerSession& session, const String&, const String&)
{
    Say("===== connection With Peer Failed =====");
    Recover(session);
}

void BluetoothController::OnSessionFailed(PeerSession& session, int32_t code, const String& reason)
{
    if (code == PeerSession::kCannotEnable)
        Log::MessageF(kLog, "===== session did Fail With Error %s=====", reason.CStr());
    else
        Log::MessageF(kLog, "===== session did Fail With no Error : %s=====", reason.CStr());
    Recover(session);
}

// A failed search ends as finished; a failed link ends its connections.
void BluetoothController::Recover(const PeerSession& session)
{
    Owned<PeerSession> old;
    std::lock_guard lock(m_mutex);
    if (&session != m_session.get())
        return;
    m_serverFound.Empty();
    const bool linked = m_hosting || std::ranges::any_of(m_transports, [](const PeerTransport* transport) {
                            return transport->IsConnected();
                        });
    if (NetworkInfos* infos = m_owner ? m_owner->GetPeerNetworkInfos() : nullptr) {
        const bool searching = infos->networkStatus == NetworkStatus::Pending;
        infos->networkStatus = searching && !linked ? NetworkStatus::SearchFinished : NetworkStatus::None;
    }
    if (!linked)
        return;
    m_hosting = false;
    old = TearDownLocked();
}

void BluetoothController::OnData(PeerSession& session, const String& peer, std::span<const uint8_t> bytes)
{
    Say("===== BluetoothController should receive Data  =====");
    std::lock_guard lock(m_mutex);
    if (!m_owner || &session != m_session.get())
        return;
    Log::MessageF(kLog, "===== BluetoothController receive Data %i from %s =====", int(bytes.size()), peer.CStr());
    if (PeerTransport* transport = FindLocked(peer, m_hosting)) {
        transport->Deliver(bytes);
        Wake();
    }
}

} // namespace Corvane::ClientCore
