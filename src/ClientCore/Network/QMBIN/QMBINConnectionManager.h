// The binary session protocol's side of the client: every connection it holds, and the worker thread that moves their
// bytes. As a client it keeps a main connection (messages) and a voice connection (sound) to one server; as a server
// it listens, keeps one connection per client beside its own user's end, which delivers at once, and relays between
// them. It also answers the kernel's requests to create a server and to search for servers.
//
// Owned by the network manager. The worker connects, accepts, sends, receives and splits what arrives into frames,
// and tells the main thread what became of each connection. The main thread acts on every frame in Update, builds
// what is sent, and alone changes the game, the network tables and the set of connections; it stops and joins the
// worker before it points the connections elsewhere. Neither waits for the other's work: the worker takes a copy of
// the set of connections at the start of each pass, and a connection that the main thread removes is destroyed only
// once the worker has begun a pass without it.
#pragma once

#include "ClientCore/Network/Discovery/LANDiscovery.h"
#include "ClientCore/Network/Peer/BluetoothController.h"
#include "ClientCore/Network/QMBIN/QMBINRequest.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Thread.h"

#include <mutex>
#include <optional>
#include <poll.h>

namespace Corvane::ClientCore {

class NetworkManager;

class QMBINConnectionManager final : public Thread, public QMBINEndpoint, public PeerTransportOwner {
public:
    static constexpr float kRetrySeconds = 5.0f;
    static constexpr uint32_t kMaxReconnects = 2; // the next failure gives up
    static constexpr float kPingSeconds = 20.0f;
    // Accepted connections that have not greeted yet; the oldest goes to make room for another.
    static constexpr uint32_t kMaxPendingConnections = 64;
    // Accepted connections that have greeted and wait for the main thread to take them in. While this many wait, no
    // more are accepted: they wait in the system's queue, and the descriptors stay the process's.
    static constexpr uint32_t kMaxAwaitingBind = 64;
    static constexpr uint32_t kMostAcceptsPerPass = 16;
    // After an accept that failed for want of descriptors or memory.
    static constexpr double kAcceptPauseSeconds = 0.1;
    static constexpr std::string_view kDefaultSession = kDefaultSessionName;

    explicit QMBINConnectionManager(NetworkManager& network);
    ~QMBINConnectionManager() override;

    // "SMN3" for an engine that runs as a client, else "SMS3".
    void SetWriterTag(std::string_view tag);
    std::string_view GetWriterTag() const { return m_context.tag; }
    // Where a server listens: every local address unless one is given.
    void SetListenAddress(const String& address) { m_listenAddress = address; }
    // The host's peer sessions, the host's own by default. Main thread, while no connection is made through them.
    void SetPeerSessionProvider(PeerSessionProvider* provider);
    // Where the local-network search takes the device to be. Its interfaces by default.
    void SetDiscoveryAddressSource(LANDiscovery::AddressSource source) { m_discovery.SetAddressSource(source); }

    // Main thread, once per frame: acts on what arrived, keeps the connections alive.
    void Update();

    // The kernel's requests. Port 0xFFFF, and port 0 without a peer session, stop serving.
    void CreateServer(uint16_t port);
    void SearchServers(uint16_t port);
    // An empty host or port 0xFFFF disconnects every connection.
    void SetHost(const String& host, uint16_t port);
    void Reset();

    bool IsServing() const { return m_serving; }
    bool IsSearching() const { return m_discovery.IsSearching(); }
    TransportMode GetTransportMode() const { return m_mode; }
    QMBINRequest* GetMainRequest() const { return m_main; }
    QMBINRequest* GetVoiceRequest() const { return m_voice; }
    // The port of the server's listener, 0 when not serving.
    uint16_t GetListenPort() const { return m_listenPort; }

    // Main thread: the user whom the main and voice connections speak for.
    void SetOwnUserID(uint32_t userID);
    // Main thread: whether sound written now under the local user's id is heard as that user's. A host's always is; a
    // client's only once its main connection has been welcomed on its current link, since the id it held before may
    // be another's on this server, and the server takes the voice connection for whomever its first sound names.
    bool CanSpeak() const { return m_serving || m_welcomed; }
    // Main thread: a system frame about the local user on the main connection.
    bool SendMessage(uint32_t command);
    // Main thread: the record at the front of `records`, for another user or for a scene, wrapped into a frame and
    // queued for its target. A server sends a scene event to every user in that scene. Gives what
    // MessageBuilder_QMBIN::WriteAIMessage gives.
    bool SendAIMessage(CommandReader& records, uint32_t target);

    // Main thread: the connections that carry a user's messages and sound. A client has only its main and voice
    // connections.
    QMBINRequest* FindMessageRequest(uint32_t userID) const;
    QMBINRequest* FindRequest(uint32_t userID) const;
    QMBINRequest* FindMessageRequestByPeer(const String& peer) const;
    QMBINRequest* FindRequestByPeer(const String& peer) const;
    // To every user but the sender, in the scene, or in any scene when there is none.
    void RelayToUsers(std::span<const uint8_t> frame, uint32_t senderID, std::optional<uint32_t> sceneID);
    // The system frame of the command about the user, to every user but `exceptID`.
    void BroadcastSystemMessage(uint32_t command, uint32_t userID, uint32_t exceptID);
    uint32_t GetRequestCount() const;

    // QMBINEndpoint
    const MessageBuilder_QMBIN::FrameContext& GetFrameContext() const override { return m_context; }
    bool AcceptsApplicationKey(uint32_t key) const override;
    Owned<Transport> MakeTransport(TransportMode mode, const String& host, uint16_t port) override;
    Owned<Transport> MakeListener(TransportMode mode, uint16_t port) override;
    bool IsGreetedUserAt(uint32_t userID, uint32_t peerAddress) const override;
    void OnOutputQueued() override;

    // PeerTransportOwner
    NetworkInfos* GetPeerNetworkInfos() override;
    void OnPeerActivity() override { Wake(); }

private:
    // What the worker tells the main thread.
    struct Event {
        enum class Kind : uint8_t { Linked, Relinked, Ended } kind;
        uint64_t serial = 0; // of the request, looked up again before use
        uint32_t link = 0;   // the request's link serial when it was told
    };
    // Removed, and destroyed once the worker has taken a copy of the set of connections after `snapshot`.
    struct Retired {
        Owned<QMBINRequest> request;
        uint64_t snapshot = 0;
    };

    void Run() override;
    // One pass of the worker; false when its loop is to end.
    bool RunPass(bool peerSession);
    void DiscoveryStep();
    void Post(Event::Kind kind, const QMBINRequest* request);
    // The worker: the connections that this pass may step, in the order in which they came.
    void TakeSnapshot();
    void AcceptConnections(Array<QMBINRequest*>& pending);
    void Wake();
    void StartWorker();
    // Whether the loop had ended by itself, which the main thread has not heard yet.
    bool StopWorker();

    void RefreshContext();
    // The peer session when it is asked for and the host has one; sockets otherwise.
    TransportMode ProbeTransport(bool peerSession);
    Owned<QMBINRequest> MakeRequest(QMBINRequest::Role role, bool voice);
    // Main and voice connections of the role, keeping their users.
    void RemakeOwnRequests(QMBINRequest::Role role);
    void RemoveServedRequests();
    QMBINRequest* FindBySerial(uint64_t serial) const;
    void RemoveRequest(const QMBINRequest* request);
    void ReleaseRetired();
    // Main thread: the connections that the worker accepted join the set, and served clients that it lost leave it.
    void AdoptAccepted();
    void SweepLost();
    void ClearSessionStatus();
    // The main connection's link is new or gone: sound waits for the next welcome, and what was written for the old
    // link is not sent on the next.
    void ForgetWelcome();
    // Serving ends: no listener, no served connections, and the own connections go back to being a client's.
    void EndServing();
    void SetServerInfos(const String& name);

    // Main-thread handling of what arrived (QMBINConnectionManager_Frames.cpp).
    void HandleEvents();
    void Greet(QMBINRequest& request, bool again);
    void LoseRequest(const QMBINRequest* request);
    // The frames that arrived on the connection since the last update.
    void HandleArrived(QMBINRequest& request);
    void KeepAlive(QMBINRequest& request);
    std::optional<uint32_t> ReadSystemMessages(QMBINRequest& request, Buffer& frames);
    std::optional<uint32_t> OnClientCommand(QMBINRequest& request, const QMBINFrame& frame);
    std::optional<uint32_t> OnServerCommand(QMBINRequest& request, const QMBINFrame& frame);
    std::optional<uint32_t> OnServerHello(QMBINRequest& request, const QMBINFrame& frame);
    std::optional<uint32_t> OnClientHello(const QMBINFrame& frame);
    void ReadAIMessages(QMBINRequest& request, Buffer& frames);
    std::optional<uint32_t> ReadSoundMessages(Buffer& frames);
    bool IsLiveElsewhere(uint32_t userID, const QMBINRequest& request) const;
    uint32_t NewUserID(const QMBINRequest& request);

    NetworkManager& m_network;
    MessageBuilder_QMBIN::FrameContext m_context;
    std::atomic<uint32_t> m_applicationKey = 0;
    std::atomic<bool> m_anyApplication = false;
    String m_listenAddress;

    // Only the main thread changes the set, under the lock, which the worker takes to copy it; the worker puts what
    // it accepts in m_accepted, which the main thread empties into the set. Only the main thread destroys a
    // connection.
    mutable std::recursive_mutex m_listMutex;
    Array<Owned<QMBINRequest>> m_requests;
    std::mutex m_acceptMutex;
    Array<Owned<QMBINRequest>> m_accepted;
    Array<Retired> m_retired;
    std::atomic<uint64_t> m_snapshots = 0;
    std::atomic<uint64_t> m_nextSerial = 0;
    Owned<QMBINRequest> m_listener;
    QMBINRequest* m_main = nullptr;
    QMBINRequest* m_voice = nullptr;

    std::mutex m_eventMutex;
    Array<Event> m_events;

    std::atomic<bool> m_stopping = false;
    std::atomic<bool> m_serving = false;
    LANDiscovery m_discovery;
    PeerSessionProvider* m_peerProvider = GetPeerSessionProvider();
    Owned<BluetoothController> m_peer; // outlives the connections that it made
    uint16_t m_listenPort = 0;
    TransportMode m_mode = TransportMode::Sockets;
    Timer m_roundTrip; // main thread
    bool m_disconnectRequested = false;
    bool m_welcomed = false; // the main connection, on its current link
    Buffer m_scratch;
    int m_wakeUp = -1;                       // an eventfd that ends the worker's wait
    std::atomic<bool> m_wakePending = false; // written to it, and not yet seen by the worker
    // The worker's, kept from pass to pass.
    Array<QMBINRequest*> m_snapshot;
    Array<pollfd> m_descriptors;
    Array<QMBINRequest*> m_polled;
    Array<QMBINRequest*> m_pending;
    double m_acceptPausedUntil = 0; // on the system's monotonic clock
};

} // namespace Corvane::ClientCore
