// One connection of the binary session protocol: to the server on a client, to one client on the server, or the
// server's own end (local delivery). It holds the bytes in flight both ways. The connection thread connects, sends
// and receives, and splits what arrives into whole frames; the main thread builds frames, queues them, and takes the
// frames that arrived.
//
// Owned by the connection manager. The transport, the receive buffer and the send cursor are the connection thread's;
// the queues and the inbox are shared under their own locks, which are held only to hand bytes over and never across a
// connect. The main thread only tries the inbox's lock. What waits either way is bounded: the connection thread stops
// reading while the main thread has not taken what arrived, and a connection whose queue passes kMaxQueued closes.
#pragma once

#include "ClientCore/Messaging/MessageBuilder_QMBIN.h"
#include "ClientCore/Network/Transport.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Timer.h"

#include <atomic>
#include <mutex>

namespace Corvane::ClientCore {

// How a request reaches its peer: through TCP sockets, or through a peer session of the host's, which a second
// transport serves. The other two kinds are never available and carry nothing.
enum class TransportMode : int32_t { Sockets = 1, PeerSession = 2, Reserved3 = 3, Reserved4 = 4 };

// What a request needs of the manager that owns it.
class QMBINEndpoint {
public:
    virtual ~QMBINEndpoint() = default;
    // Main thread.
    virtual const MessageBuilder_QMBIN::FrameContext& GetFrameContext() const = 0;
    // Any thread: whether a greeting with this key admits its client.
    virtual bool AcceptsApplicationKey(uint32_t key) const = 0;
    // The connection thread: a transport for a request that connects to host and port. Null when none can be had.
    virtual Owned<Transport> MakeTransport(TransportMode mode, const String& host, uint16_t port) = 0;
    // Main thread: a transport that listens on the port, or null, with a warning, when it cannot.
    virtual Owned<Transport> MakeListener(TransportMode mode, uint16_t port);
    // The connection thread, with the requests held still: whether another connection from the same address has
    // greeted as this user, so that this one may carry the user's sound.
    virtual bool IsGreetedUserAt(uint32_t userID, uint32_t peerAddress) const;
    // Any thread: frames wait to be sent, or room was made for more of what arrives.
    virtual void OnOutputQueued() {}
};

class QMBINRequest {
public:
    static constexpr float kKeepAliveSeconds = 20.0f;
    static constexpr uint16_t kNoPort = 0xFFFF;
    static constexpr uint16_t kPeerPort = 0; // a peer of the host's peer session
    static constexpr std::string_view kNoHost = "LocalHost";
    // What the connection thread hands over before the main thread has taken it; past it, reading waits. One frame
    // may go beyond it.
    static constexpr uint32_t kInboxBudget = 64u << 10;
    // Frames waiting to be sent, sound included. A peer that leaves more unread is dropped.
    static constexpr uint32_t kMaxQueued = 8u << 20;
    // A served client whose greeting has not arrived this long after it was accepted is let go.
    static constexpr float kGreetingSeconds = 10.0f;

    enum class Role : uint8_t {
        Client,       // to the server
        ServedClient, // the server's end of a client's connection: it speaks only once it has greeted
        Local,        // the server's own user: frames are delivered at once
        Listener,     // the server's listening end
    };

    // Whole frames, in the order system, messages, sound.
    struct Inbox {
        Buffer system;
        Buffer messages;
        Buffer sound;
        bool IsEmpty() const { return system.IsEmpty() && messages.IsEmpty() && sound.IsEmpty(); }
        void Empty();
    };

    QMBINRequest(QMBINEndpoint& endpoint, Role role, TransportMode mode = TransportMode::Sockets);
    QMBINRequest(const QMBINRequest&) = delete;
    QMBINRequest& operator=(const QMBINRequest&) = delete;
    ~QMBINRequest();

    Role GetRole() const { return m_role; }
    // Unique among the requests of a manager, so that a request that has gone is not mistaken for a new one.
    uint64_t GetSerial() const { return m_serial; }
    void SetSerial(uint64_t serial) { m_serial = serial; }
    bool IsVoice() const { return m_voice; }
    void SetVoice(bool voice) { m_voice = voice; }
    uint32_t GetUserID() const { return m_userID; }
    void SetUserID(uint32_t userID) { m_userID = userID; }
    // Of a served client, once its greeting had a key that the endpoint accepts.
    bool HasGreeted() const { return m_greeted; }
    // Main thread: the greeting was not taken after all. The client is let go once its time to greet is out.
    void RefuseGreeting() { m_greeted = false; }
    // Main thread: the served client's user, whom its greeting gave. Every later frame of its own speaks for that
    // user, whatever it claims.
    void Bind(uint32_t userID);
    bool IsBound() const { return m_bound; }

    TransportMode GetTransportMode() const { return m_mode; }
    void SetTransportMode(TransportMode mode) { m_mode = mode; }
    // The peer of a peer-session request; empty for none.
    const String& GetPeerName() const { return m_peerName; }
    void SetPeerName(const String& name) { m_peerName = name; }

    // Main thread, with the connection thread stopped or not yet stepping this request.
    void SetHost(const String& host, uint16_t port);
    const String& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }
    bool HasRemoteHost() const { return m_port != kNoPort && !m_host.IsEmpty() && m_host != kNoHost; }
    // An accepted connection, with the peer's IPv4 address in network byte order.
    void Adopt(Owned<Transport> transport, uint32_t peerAddress);
    uint32_t GetPeerAddress() const { return m_peerAddress; }

    // Main thread, for a listener. False, with a warning, when the port cannot be had.
    bool Listen(uint16_t port);
    // The connection thread, for a listener: a connection that waits, or null.
    Owned<Transport> Accept(uint32_t& peerAddress);
    // Whether the last Accept failed for another reason than that no connection waited.
    bool HasAcceptFailed() const { return m_transport && m_transport->HasIOError(); }

    bool IsLinked() const { return m_linked || !m_peerName.IsEmpty(); }
    // Counts the links that Connect made, so that what was told of one link is not taken for a later one.
    uint32_t GetLinkSerial() const { return m_linkSerial; }
    bool IsClosed() const { return m_givenUp || m_connectFailed; }
    bool HasGivenUp() const { return m_givenUp; }
    void SetGivenUp(bool givenUp) { m_givenUp = givenUp; }
    uint32_t GetFailureCount() const { return m_failures; }
    void CountFailure();
    void ResetFailures() { m_failures = 0; }
    // Seconds since the last failure, since data last arrived, and since the link was made.
    float UpdateRetryTimer();
    float UpdateKeepAliveTimer();
    float UpdateLinkTimer();
    bool IsKeepAliveDue() { return UpdateKeepAliveTimer() > kKeepAliveSeconds; }
    void ResetKeepAlive();
    bool IsPingPending() const { return m_pingPending; }
    void SetPingPending() { m_pingPending = true; }

    // Main thread. The frame of the command about this request's user, or another; false when none was built.
    bool SendMessage(uint32_t command) { return SendMessageFor(command, m_userID); }
    bool SendMessageFor(uint32_t command, uint32_t userID);
    // Whole frames.
    void AppendMessage(std::span<const uint8_t> frames);
    void AppendSoundMessage(std::span<const uint8_t> frames);
    // Sound that waits to be sent, and was written for a link that is gone, is let go.
    void DiscardPendingSound();
    // A scene or broadcast frame for this request's user: its second id becomes that user's. Local delivery takes
    // the record alone, as a user event for the local user.
    void AppendRelayedMessage(std::span<const uint8_t> frame);
    // A client's connection sends nothing until it has greeted: these frames go out first, before what waits. False,
    // and nothing queued, when the link does not wait for a greeting, or is to drop: a greeting left waiting would go
    // out on the next link, before that one's own.
    bool QueueGreeting(std::span<const uint8_t> frames);
    bool IsAwaitingGreeting() const { return m_awaitingGreeting; }
    // Main thread: whether the link that Connect counted as `link` is the current one and still waits for its greeting.
    bool IsAwaitingGreetingOn(uint32_t link) const;

    // Main thread: the frames that arrived since the last call. Never waits for the connection thread.
    Inbox& Fetch();

    // Connection thread. Connect may wait, for a bounded time; Reconnect closes first, and a failure of it stays a
    // failure to be counted rather than a final one.
    bool Connect();
    bool Reconnect();
    // False on failure: no link, an I/O error or the end of the stream.
    bool ReceiveStep();
    bool SendStep();
    // Whether bytes wait to be sent; of sound alone.
    bool HasPendingOutput();
    bool HasPendingSound();
    // Received frames that can be handed over now: the user who greeted is bound, or the main thread took what was
    // handed over before.
    bool HasUndelivered() const { return m_stalled && (m_held ? m_bound.load() : m_arrivedBytes < kInboxBudget); }
    // Whether the next receive step reads: not while frames that were read wait to be handed over, nor on a link
    // that the client has not greeted on yet, whose frames come after what the old link left for the main thread.
    bool WantsInput() const { return !m_stalled && !m_awaitingGreeting; }
    // A queue passed kMaxQueued, or the main thread let the connection go: the connection thread drops the link at
    // its next step.
    bool IsDropping() const { return m_overflowed || m_dropped; }
    // Main thread, of a served client.
    void Drop();
    int GetDescriptor() const { return m_transport ? m_transport->GetDescriptor() : -1; }
    bool HasBufferedInput() const { return m_transport && m_transport->HasBufferedInput(); }
    void Close();

    // Moves the whole frames of `source` from `start` on into `inbox`, and gives where the bytes that they, and any
    // bytes before them, took up end. Stops at an incomplete frame, and before a frame once the inbox holds `budget`
    // bytes; closes the link at one that is too long, which consumes everything. A served client that has not greeted
    // may only greet or ping, and once it has greeted, waits until it is bound. A message frame must hold exactly one
    // record of its kind.
    static constexpr uint32_t kNoBudget = UINT32_MAX;
    uint32_t DeliverFrames(Buffer& source, Inbox& inbox, uint32_t start = 0, uint32_t budget = kNoBudget);

private:
    void Queue(std::span<const uint8_t> frames, bool sound);
    // The leave of this request's user, once a link: none on a voice connection, which carries sound alone, nor on
    // one that has not greeted. False when none was queued.
    bool QueueLeave();
    // The connection thread: hands what was read over to the main thread, as far as the budget goes.
    bool Deliver();
    // For a served client: whether the frame may pass, and what it says once its first id is the bound user's.
    enum class Admission { Pass, Drop, Wait };
    Admission Admit(Buffer& source, uint32_t start, const QMBINFrame& frame);

    QMBINEndpoint& m_endpoint;
    const Role m_role;
    uint64_t m_serial = 0;
    TransportMode m_mode;
    std::atomic<bool> m_voice = false;
    std::atomic<uint32_t> m_userID = 0;
    std::atomic<bool> m_greeted = false;
    std::atomic<bool> m_bound = false;
    std::atomic<bool> m_held = false;    // frames after the greeting wait for Bind
    std::atomic<bool> m_stalled = false; // whole frames wait in the receive buffer: held, or past the budget
    std::atomic<bool> m_overflowed = false;
    std::atomic<bool> m_dropped = false;
    bool m_pastBudget = false; // of the last DeliverFrames

    String m_host = String(kNoHost);
    uint16_t m_port = kNoPort;
    String m_peerName;
    uint32_t m_peerAddress = 0;
    Owned<Transport> m_transport;
    std::atomic<bool> m_linked = false;
    std::atomic<uint32_t> m_linkSerial = 0;
    std::atomic<bool> m_connectFailed = false;
    std::atomic<bool> m_givenUp = false;
    std::atomic<bool> m_oversized = false;
    std::atomic<uint32_t> m_failures = 0;
    std::atomic<bool> m_pingPending = false;
    std::atomic<bool> m_awaitingGreeting = false;
    std::atomic<bool> m_leaveSaid = false; // on this link, since the last join
    std::mutex m_timerMutex;
    Timer m_keepAlive;
    Timer m_retryTimer;
    Timer m_linkTimer;

    Buffer m_receive;
    uint32_t m_receiveStart = 0; // what lies before has been handed over
    Inbox m_staging;             // the connection thread's, before the hand-over
    std::mutex m_inboxMutex;
    Inbox m_arrived; // filled by the connection thread
    std::atomic<uint32_t> m_arrivedBytes = 0;
    Inbox m_fetched; // read by the main thread
    std::mutex m_sendMutex;
    Buffer m_queued; // frames, then sound frames, waiting for the connection thread
    Buffer m_queuedSound;
    Buffer m_sending; // what the connection thread is sending, from m_sent on
    uint32_t m_sent = 0;
    Buffer m_scratch;
};

} // namespace Corvane::ClientCore
