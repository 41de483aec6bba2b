// One connection of the binary session protocol: to the server on a client, to one client on the server, or the
// server's own end (local delivery). It holds the bytes in flight both ways. The connection thread connects, sends
// and receives, and splits what arrives into whole frames; the main thread builds frames, queues them, and takes the
// frames that arrived.
//
// Owned by the connection manager. The transport, the receive buffer and the send cursor are the connection thread's;
// the queues and the inbox are shared under their own locks, which are never held across a connect or a send.
#pragma once

#include "ClientCore/Messaging/MessageBuilder_QMBIN.h"
#include "ClientCore/Network/Transport.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Timer.h"

#include <atomic>
#include <mutex>

namespace Corvane::ClientCore {

// What a request needs of the manager that owns it.
class QMBINEndpoint {
public:
    virtual ~QMBINEndpoint() = default;
    // Main thread.
    virtual const MessageBuilder_QMBIN::FrameContext& GetFrameContext() const = 0;
    // Any thread: whether a greeting with this key admits its client.
    virtual bool AcceptsApplicationKey(uint32_t key) const = 0;
    // The connection thread: a transport for a request that connects to host and port. Null when none can be had.
    virtual Owned<Transport> MakeTransport(const String& host, uint16_t port) = 0;
};

class QMBINRequest {
public:
    static constexpr float kKeepAliveSeconds = 20.0f;
    static constexpr uint16_t kNoPort = 0xFFFF;
    static constexpr std::string_view kNoHost = "LocalHost";

    enum class Role : uint8_t {
        Client,       // to the server
        ServedClient, // the server's end of a client's connection: it speaks only once it has greeted
        Local,        // the server's own user: frames are delivered at once
    };

    // Whole frames, in the order system, messages, sound.
    struct Inbox {
        Buffer system;
        Buffer messages;
        Buffer sound;
        bool IsEmpty() const { return system.IsEmpty() && messages.IsEmpty() && sound.IsEmpty(); }
        void Empty();
    };

    QMBINRequest(QMBINEndpoint& endpoint, Role role);
    QMBINRequest(const QMBINRequest&) = delete;
    QMBINRequest& operator=(const QMBINRequest&) = delete;
    ~QMBINRequest();

    Role GetRole() const { return m_role; }
    bool IsVoice() const { return m_voice; }
    void SetVoice(bool voice) { m_voice = voice; }
    uint32_t GetUserID() const { return m_userID; }
    void SetUserID(uint32_t userID) { m_userID = userID; }
    // Of a served client, once its greeting had a key that the endpoint accepts.
    bool HasGreeted() const { return m_greeted; }

    // Main thread, with the connection thread stopped or not yet stepping this request.
    void SetHost(const String& host, uint16_t port);
    const String& GetHost() const { return m_host; }
    uint16_t GetPort() const { return m_port; }
    bool HasRemoteHost() const { return m_port != kNoPort && !m_host.IsEmpty() && m_host != kNoHost; }
    // An accepted connection, with the peer's IPv4 address in network byte order.
    void Adopt(Owned<Transport> transport, uint32_t peerAddress);
    uint32_t GetPeerAddress() const { return m_peerAddress; }

    bool IsLinked() const { return m_linked; }
    bool IsClosed() const { return m_givenUp || m_connectFailed; }
    bool HasGivenUp() const { return m_givenUp; }
    void SetGivenUp(bool givenUp) { m_givenUp = givenUp; }
    uint32_t GetFailureCount() const { return m_failures; }
    void CountFailure();
    void ResetFailures() { m_failures = 0; }
    Timer& GetRetryTimer() { return m_retryTimer; }
    bool IsKeepAliveDue();
    void ResetKeepAlive();
    bool IsPingPending() const { return m_pingPending; }
    void SetPingPending() { m_pingPending = true; }

    // Main thread. The frame of the command about this request's user, or another; false when none was built.
    bool SendMessage(uint32_t command) { return SendMessageFor(command, m_userID); }
    bool SendMessageFor(uint32_t command, uint32_t userID);
    // Whole frames.
    void AppendMessage(std::span<const uint8_t> frames);
    void AppendSoundMessage(std::span<const uint8_t> frames);
    // A scene or broadcast frame for this request's user: its second id becomes that user's. Local delivery takes
    // the record alone, as a user event for the local user.
    void AppendRelayedMessage(std::span<const uint8_t> frame);

    // Main thread: the frames that arrived since the last call. Never waits for the connection thread.
    Inbox& Fetch();

    // Connection thread. False on failure: no link, an I/O error or the end of the stream.
    bool ReceiveStep();
    bool SendStep();
    // Whether bytes wait to be sent.
    bool HasPendingOutput();
    int GetDescriptor() const { return m_transport ? m_transport->GetDescriptor() : -1; }
    void Close();

    // Moves the whole frames at the front of `source` into `inbox`, and gives the bytes that they, and any bytes
    // before them, took up. Stops at an incomplete frame; closes the link at one that is too long, which consumes
    // everything. A served client that has not greeted may only greet or ping.
    uint32_t DeliverFrames(Buffer& source, Inbox& inbox);

private:
    bool Connect();
    void Queue(std::span<const uint8_t> frames, bool sound);

    QMBINEndpoint& m_endpoint;
    const Role m_role;
    bool m_voice = false;
    std::atomic<uint32_t> m_userID = 0;
    std::atomic<bool> m_greeted = false;

    String m_host = String(kNoHost);
    uint16_t m_port = kNoPort;
    uint32_t m_peerAddress = 0;
    Owned<Transport> m_transport;
    std::atomic<bool> m_linked = false;
    std::atomic<bool> m_connectFailed = false;
    std::atomic<bool> m_givenUp = false;
    std::atomic<bool> m_oversized = false;
    std::atomic<uint32_t> m_failures = 0;
    std::atomic<bool> m_pingPending = false;
    Timer m_keepAlive;
    Timer m_retryTimer;
    std::mutex m_timerMutex;

    Buffer m_receive;
    std::mutex m_inboxMutex;
    Inbox m_arrived; // filled by the connection thread
    Inbox m_fetched; // read by the main thread
    std::mutex m_sendMutex;
    Buffer m_queued; // frames, then sound frames, waiting for the connection thread
    Buffer m_queuedSound;
    Buffer m_sending; // what the connection thread is sending, from m_sent on
    uint32_t m_sent = 0;
    Buffer m_scratch;
};

} // namespace Corvane::ClientCore
