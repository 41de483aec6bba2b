// The HTTP client: up to eight parallel connections ("channels") moved by one worker thread, and a main-thread update
// that starts queued requests one per frame, follows redirects, hands what arrived to the requests' hooks, keeps
// cookies per server and ends requests that are complete, failed or silent for too long.
//
// Owned by the network manager, which updates it once per frame. Callers create requests through it and hear back
// only through their hooks, on the main thread. The worker runs only while a channel holds a live request; it opens
// each connection on a thread of its own, which it joins, so that a slow host holds up no other channel.
#pragma once

#include "ClientCore/Network/HTTP/HTTPRequest.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Thread.h"

namespace Corvane::ClientCore {

class NetworkManager;

class HTTPConnectionManager final : public Thread {
public:
    static constexpr int16_t kMaxChannels = 8;
    static constexpr uint32_t kMaxRedirects = 20;
    using OpenURLHook = Hook<void(const char* url, const char* target)>;

    // A transport of the host's, such as a browser, that may carry requests in place of the sockets. It is given each
    // request's text, and polled for progress: new bytes and the response's header, once known. A poll that answers
    // 0 says that the response is complete.
    struct ExternalTransport {
        Hook<void(uint32_t channel, const char* url, const char* header)> startGet;
        Hook<void(uint32_t channel, const char* url, const uint8_t* body, uint32_t size, bool hasFileName,
                  const char* header)>
            startPost;
        Hook<int32_t(uint32_t channel, uint32_t& newBytes, uint32_t& contentLength, const uint8_t*& data,
                     const char*& header)>
            poll;
        Hook<void(uint32_t channel)> ended;
    };

    explicit HTTPConnectionManager(NetworkManager& network);
    ~HTTPConnectionManager() override;

    // 0 gives 1, a negative count its magnitude; at most kMaxChannels. Slots are never taken away.
    void SetHTTPChannel(int16_t count);
    int16_t GetChannelCount() const { return m_channelCount; }
    uint32_t GetChannelSlotCount() const;
    void SetLineFeedOnly(bool lineFeedOnly) { m_lineFeedOnly = lineFeedOnly; }
    void SetSourcePage(const String& page) { m_sourcePage = page; }
    const String& GetSourcePage() const { return m_sourcePage; }
    // Whether requests may go through an external transport, when one is installed. This player installs none.
    void SetUseExternalTransport(bool use) { m_useExternalTransport = use; }
    bool GetUseExternalTransport() const { return m_useExternalTransport; }
    void SetExternalTransport(const ExternalTransport& transport) { m_external = transport; }
    bool HasExternalCallback() const { return m_external.startGet && m_external.startPost; }
    void SetOpenURLCallback(OpenURLHook hook) { m_openURL = hook; }

    // The form body of the next POST. Nothing is encoded here: callers pass encoded names and values.
    void AddPostValue(std::string_view name, std::span<const uint8_t> value, uint32_t reserve = 0);
    void AddPostValue(std::string_view name, std::string_view value, uint32_t reserve = 0);
    void AddPostData(std::string_view text);
    void ClearPostData() { m_pendingBody.Empty(); }

    // Each queues one request, or logs a warning. A POST takes the pending form body, which is emptied either way.
    void CreateGetRequest(const String& url, const String& cookies, const HTTPHooks& hooks);
    void CreatePostRequest(const String& url, const String& cookies, const HTTPHooks& hooks);
    void CreateFilePostRequest(const String& url, const String& cookies, const Buffer& file, const String& fileName,
                               const HTTPHooks& hooks);

    void Update();
    void CancelAllRequests(bool notify);
    void OpenURL(const String& url, const String& target);

    uint32_t GetQueuedCount() const { return m_queue.GetCount(); }
    // Live requests in channels.
    uint32_t GetActiveCount() const;

private:
    class Connector;

    void Run() override;
    void Wake();
    // Worker side: opens a request's connection, and hands it over when the request is still there to take it.
    void Connect(uint64_t requestID, Socket::Settings settings);

    void CreateRequest(HTTPKind kind, const String& url, const String& cookies, Buffer body, const String& fileName,
                       const HTTPHooks& hooks);
    // The cookies to send to a host, and the record that keeps them.
    // The given text is a copy: finding the record may move the table that it came from.
    String FindCookies(const String& host, String given, uint32_t& serverID);
    void FinishRequest(uint32_t channel);
    void StoreCookies(const HTTPRequest& request);

    // Each works on one channel's request under the lock, and says whether something changed.
    bool UpdateChannel(uint32_t channel, std::unique_lock<std::mutex>&);
    bool FollowRedirect(HTTPRequest& request, uint32_t channel);
    bool Defer(HTTPRequest& request);
    void EndFailed(HTTPRequest& request, uint32_t channel);
    void StartQueuedRequest(std::unique_lock<std::mutex>&);
    void StartTransfer(HTTPRequest& request, uint32_t channel);
    bool PollExternal(HTTPRequest& request, uint32_t channel);
    void CallEnded(uint32_t channel) { m_external.ended(channel); }
    void SetNetworkIdle();
    void WarnTimeout(const HTTPRequest& request);

    NetworkManager& m_network;
    OpenURLHook m_openURL;
    ExternalTransport m_external;

    mutable std::mutex m_mutex; // over the channels and every request in them
    Array<Owned<HTTPRequest>> m_channels;
    bool m_stopping = false;                    // under the lock
    std::atomic<bool> m_cancelConnects = false; // read by a connection that the worker makes outside the lock
    int m_wakeUp = -1;                          // an eventfd that ends the worker's wait

    Array<Owned<HTTPRequest>> m_queue; // main thread only
    Buffer m_pendingBody;
    String m_sourcePage;
    int16_t m_channelCount = 1;
    bool m_lineFeedOnly = false;
    bool m_useExternalTransport = true;
};

} // namespace Corvane::ClientCore
