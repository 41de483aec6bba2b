// The binary session protocol's second transport: connections through the host's peer sessions (PeerSession.h) in
// place of TCP. A server hosts a session and gets one connection per peer that joins; a client searches with a
// session of its own, connects to the first server peer that it sees and lists it as a session server with port 0.
// The client's main and voice connections then share that one link, and what the server sends reaches the first of
// them.
//
// One controller per connection manager, which owns it, and the connections it makes, which it must outlive. The
// session calls it on the main thread; the connection thread connects, sends and receives through the connections.
// What both reach is under the controller's lock. The session never calls back from inside its own calls, and the
// controller looks at a session that calls it only once it knows, under the lock, that it is its own.
#pragma once

#include "ClientCore/Network/Peer/PeerSession.h"
#include "ClientCore/Network/Transport.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <mutex>

namespace Corvane::ClientCore {

class NetworkInfos;
class PeerTransport;

// What the controller needs of the connection manager that owns it.
class PeerTransportOwner {
public:
    virtual ~PeerTransportOwner() = default;
    // Main thread: the tables where a found server is listed and whose network status a search sets. Null for none.
    virtual NetworkInfos* GetPeerNetworkInfos() = 0;
    // Any thread: a peer waits to be accepted, or bytes arrived for a connection.
    virtual void OnPeerActivity() {}
};

class BluetoothController final : public PeerSessionDelegate {
public:
    static constexpr double kConnectSeconds = 10.0;

    // Without a provider the transport is unavailable, and every operation answers no.
    explicit BluetoothController(PeerSessionProvider* provider);
    ~BluetoothController() override;

    bool IsBluetoothAvailable() const { return m_provider != nullptr; }
    void SetQMBINConnectionManager(PeerTransportOwner* owner);

    // Main thread. The port is not used: a peer session has none.
    bool SearchBluetoothServer(uint16_t port);
    bool CreateBluetoothServer(uint16_t port);
    bool IsHosting() const;

    // Connection thread: a client's connection to a server peer, not yet connected.
    Owned<Transport> MakeConnection(const String& peer);

    // For the transports.
    enum class ConnectResult { Linked, NotYet, Impossible };
    ConnectResult Connect(PeerTransport& transport);
    void Close(PeerTransport& transport);
    int32_t SendData(PeerTransport& transport, std::span<const uint8_t> bytes);
    void Forget(PeerTransport& transport);
    // A server's: the connection of a peer that joined, or null.
    Owned<Transport> TakeJoinedPeer();
    bool HasJoinedPeer() const;
    void StopHosting();

    // PeerSessionDelegate
    void OnConnectionRequest(PeerSession& session, const String& peer) override;
    void OnPeerStateChanged(PeerSession& session, const String& peer, PeerState state) override;
    void OnConnectionFailed(PeerSession& session, const String& peer, const String& reason) override;
    void OnSessionFailed(PeerSession& session, int32_t code, const String& reason) override;
    void OnData(PeerSession& session, const String& peer, std::span<const uint8_t> bytes) override;

private:
    // The session goes once the lock is released, so that it never calls back under it.
    Owned<PeerSession> TearDownLocked();
    void Recover(const PeerSession& session);
    PeerTransport* FindLocked(const String& peer, bool served) const;
    void Wake();

    PeerSessionProvider* const m_provider;
    PeerTransportOwner* m_owner = nullptr;

    mutable std::mutex m_mutex;
    Owned<PeerSession> m_session;
    bool m_hosting = false;
    String m_serverFound; // the server peer that a client connects to
    Array<String> m_connectedPeers;
    Array<PeerTransport*> m_transports;   // live, not owned: each leaves as it goes
    Array<Owned<PeerTransport>> m_joined; // accepted, not yet taken
};

} // namespace Corvane::ClientCore
