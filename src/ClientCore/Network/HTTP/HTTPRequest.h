// One HTTP/1.0 exchange on one connection: the bytes to send, the response as it arrives, and the caller's hooks.
//
// The connection manager owns every request. Its worker connects, sends and receives; the main thread hands what has
// arrived to the caller and decides completion, redirects and time-outs. Both touch a request only under the manager's
// lock, which is never held across a connect: the worker connects a socket of its own. The main thread only tries the
// lock, and holds it while it calls a hook, so that the worker waits and never the game.
//
// What a request holds in memory is bounded: the worker reads no further than kReadAhead beyond what the main thread
// has taken, so that a fast server waits on its connection, and a hook may keep at most kMaxKeptBytes waiting.
#pragma once

#include "ClientCore/Network/Socket.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Timer.h"

#include <atomic>
#include <mutex>

namespace Corvane::ClientCore {

// What a data hook answers.
namespace HTTPResult {
inline constexpr int32_t kDone = 0;
inline constexpr int32_t kNotNow = -1;         // offer the same bytes again; nothing more is read until they are taken
inline constexpr int32_t kUnusable = -2;       // also the size that tells a hook that the request failed
inline constexpr int32_t kWait = -16;          // offer the same bytes again, with what arrives meanwhile
inline constexpr int32_t kRestartLater = -256; // the bytes are taken; go on from there once resumed
// Any other: the bytes are taken and more are wanted.
} // namespace HTTPResult

struct HTTPHooks {
    // Called on the main thread. `data` is null when no byte waits; `length` is the whole body's, when announced.
    using Data = int32_t (*)(const uint8_t* data, int32_t size, uint32_t length, bool complete, const String& header,
                             void* user1, void* user2);
    // True keeps a request that was told to restart later waiting.
    using Resume = bool (*)(void* user1, void* user2);

    Data data = nullptr;
    void* dataUser1 = nullptr;
    void* dataUser2 = nullptr;
    Resume resume = nullptr;
    void* resumeUser1 = nullptr;
    void* resumeUser2 = nullptr;
};

enum class HTTPKind : uint32_t { None, Get, Post, FilePost };

class HTTPRequest {
public:
    // What the request text is made of, kept so that a redirect or a restart can build it again.
    struct Content {
        HTTPKind kind = HTTPKind::Get;
        String url = {};
        String cookies = {};
        String referer = {};
        bool lineFeedOnly = false;
        Buffer body = {}; // a form or XML body, or the uploaded file
        String fileName = {};
    };

    static constexpr uint32_t kMaxHeaderSize = 0x10000;
    // The main thread copies what a frame hands over to the hook, so this also bounds what a frame spends on it.
    static constexpr uint32_t kReadAhead = 0x100000;
    // Past this, a reply that a hook keeps waiting, as one that it reads only once whole, fails the request.
    static constexpr uint32_t kMaxKeptBytes = 0x1000000;
    // A request that moves fewer bytes than this a second, averaged over a whole window, holds its channel in vain.
    static constexpr uint32_t kMinBytesPerSecond = 256;
    static constexpr float kRateWindowSeconds = 30.0f;
    static constexpr float kSilenceSeconds = 20.0f;
    static constexpr float kUnannouncedEndSeconds = 5.0f;
    static constexpr float kCompleteGraceSeconds = 2.0f;

    // Null when the text cannot be built, as when a line would carry a line end. The host is the Host line's.
    static Owned<HTTPRequest> Create(Content content, const String& host, const HTTPHooks& hooks);

    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;
    ~HTTPRequest() = default;

    uint64_t GetID() const { return m_id; }
    HTTPKind GetKind() const { return m_content.kind; }
    const String& GetURL() const { return m_content.url; }
    const String& GetHost() const { return m_host; }
    const Content& GetContent() const { return m_content; }
    const HTTPHooks& GetHooks() const { return m_hooks; }
    Socket::Settings& GetConnection() { return m_connection; }
    void SetConnection(const String& host, int32_t port, bool tls);

    uint32_t serverID = 0;      // the host's record among the configured servers; 0 for none
    uint32_t redirectCount = 0; // hops that led here
    bool socketsOnly = false;   // never handed to an external transport
    bool finished = false;      // the next update frees it
    bool redirectSeen = false;  // the redirect test was made on this response
    bool hasData = false;       // some bytes went either way
    String cookies;             // set by the response, name=value pairs each followed by "; "

    // Worker thread, under the lock

    // Whether the worker is to open a connection for it, and then hands it over. A failed one counts as such.
    bool NeedsConnection() const;
    void MarkConnecting() { m_connecting = true; }
    void AttachConnection(Owned<Socket> socket);
    bool IsConnected() const { return m_socket && m_socket->IsConnected(); }
    int GetDescriptor() const { return m_socket ? m_socket->GetDescriptor() : -1; }
    bool HasBufferedInput() const { return m_socket && m_socket->HasBufferedInput(); }
    bool IsSendPending() const { return m_sendOffset < m_output.GetSize(); }
    // Whether the worker may read more now.
    bool TakesInput() const;
    void SendStep();
    void ReceiveStep();

    // Main thread, under the lock, which stays held while the hook runs. True when the request is done with its data.
    bool DeliverData();
    void Fail();
    bool IsTimedOut();
    // Whether the window that has just ended saw too few bytes. Only once connected.
    bool IsTooSlow();
    void ResetTimeout() { m_clock.Reset(); }
    void SetDeferred(bool deferred);
    bool Resume();
    // Asks only for what follows the bytes that the hook already took, as when a restarted request is redirected.
    bool ContinueFrom(uint32_t deliveredOffset);
    Owned<HTTPRequest> Clone() const;

    bool HasHeader() const { return !m_header.IsEmpty(); }
    const String& GetHeader() const { return m_header; }
    bool IsStatusAccepted() const { return m_statusOk; }
    bool HasAnnouncedLength() const { return !m_noLength; }
    bool IsComplete() const { return m_complete; }
    bool IsDeferred() const { return m_deferred; }
    bool HasConnectFailed() const { return m_connectFailed; }
    bool IsInactive() const { return finished || m_connectFailed; }
    // The connection ended, or the response broke a limit, short of a whole response.
    bool IsBroken() const { return m_broken; }
    bool HasDataHook() const { return m_hooks.data != nullptr; }
    uint32_t GetTransferred() const { return m_transferred; }
    uint32_t GetDeliveredOffset() const { return m_deliveredOffset; }
    // Hands the request text to another transport, and takes in what it reports.
    void HandOver(std::string_view& header, std::span<const uint8_t>& body);
    void AddExternalProgress(std::span<const uint8_t> bytes, uint32_t contentLength, const char* header, bool complete);
    // Ends a response that has no announced length, or that timed out, with what arrived.
    void CompleteWithWhatArrived();
    void TakeCookies();

    HTTPRequest() = default; // through Create

private:
    bool RebuildText();
    void ResetResponse();
    // False, with the request broken, when the bytes cannot be counted or kept.
    bool AddBody(std::span<const uint8_t> bytes);
    void OnHeader();
    void StartRateWindow();

    static inline std::atomic<uint64_t> s_lastID = 0;
    const uint64_t m_id = ++s_lastID;

    Content m_content;
    HTTPHooks m_hooks;
    String m_host; // for the Host line
    String m_headerText;
    String m_rangeText;  // empty unless the request restarts from an offset
    String m_handedText; // the header lines that an external transport was given
    Buffer m_body;       // as sent, after the header builders
    Socket::Settings m_connection;

    // Shared with the worker
    Owned<Socket> m_socket;
    bool m_connecting = false;
    bool m_connectFailed = false;
    Buffer m_output;
    uint32_t m_sendOffset = 0;
    Buffer m_input;
    uint32_t m_headerSearched = 0; // of the input, for the end of the header
    String m_header;
    Buffer m_receivedBody;
    uint32_t m_contentLength = 0;
    uint32_t m_lengthBase = 0; // what a partial answer to a range leaves out
    uint32_t m_skip = 0;       // bytes of a whole answer to a range that were delivered before
    uint32_t m_transferred = 0;
    uint64_t m_moved = 0; // either way, for the rate
    bool m_noLength = false;
    bool m_complete = false;
    bool m_broken = false;
    bool m_statusOk = true;
    Timer m_clock;
    Timer m_rateClock;
    uint64_t m_rateBase = 0; // of m_moved, as the window began
    bool m_measuringRate = false;
    // At the front of the received body: bytes that the hook was offered and left there.
    uint32_t m_heldSize = 0;

    // Main thread
    bool m_deferred = false;
    uint32_t m_deliveredOffset = 0;
    int32_t m_lastCallbackResult = 0;
};

} // namespace Corvane::ClientCore
