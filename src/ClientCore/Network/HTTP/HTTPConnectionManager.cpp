// The main thread's side: creating requests, and the per-frame update.
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"

#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "ClientCore/Network/NetworkInfos.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <sys/eventfd.h>
#include <unistd.h>

namespace Corvane::ClientCore {

namespace {

constexpr LogCategory kLog = LogCategory::Network;
constexpr LogCategory kRequestLog = LogCategory::Loading;

} // namespace

HTTPConnectionManager::HTTPConnectionManager(NetworkManager& network)
    : m_network(network), m_wakeUp(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC))
{
    SetName("HTTPConnectionManager");
    m_channels.Resize(1);
}

HTTPConnectionManager::~HTTPConnectionManager()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_cancelConnects = true;
    Wake();
    Join();
    for (uint32_t channel = 0; channel < m_channels.GetCount(); ++channel)
        FinishRequest(channel);
    if (m_wakeUp >= 0)
        close(m_wakeUp);
}

void HTTPConnectionManager::Wake()
{
    const uint64_t one = 1;
    if (m_wakeUp >= 0) [[maybe_unused]]
        const ssize_t written = write(m_wakeUp, &one, sizeof(one));
}

void HTTPConnectionManager::SetHTTPChannel(int16_t count)
{
    const int magnitude = count == 0 ? 1 : std::abs(int(count));
    m_channelCount = int16_t(std::min<int>(magnitude, kMaxChannels));
    const std::scoped_lock lock(m_mutex);
    if (m_channels.GetCount() < uint32_t(m_channelCount))
        m_channels.Resize(uint32_t(m_channelCount));
}

uint32_t HTTPConnectionManager::GetChannelSlotCount() const
{
    const std::scoped_lock lock(m_mutex);
    return m_channels.GetCount();
}

uint32_t HTTPConnectionManager::GetActiveCount() const
{
    const std::scoped_lock lock(m_mutex);
    return uint32_t(std::ranges::count_if(m_channels, [](const Owned<HTTPRequest>& r) { return r && !r->finished; }));
}

// The form body

void HTTPConnectionManager::AddPostValue(std::string_view name, std::span<const uint8_t> value, uint32_t reserve)
{
    if (reserve)
        m_pendingBody.Reserve(m_pendingBody.GetSize() + reserve);
    if (name.empty())
        return;
    if (!m_pendingBody.IsEmpty())
        m_pendingBody.AddData("&");
    m_pendingBody.AddData(name);
    m_pendingBody.AddData("=");
    m_pendingBody.AddData(value);
}

void HTTPConnectionManager::AddPostValue(std::string_view name, std::string_view value, uint32_t reserve)
{
    AddPostValue(name, {reinterpret_cast<const uint8_t*>(value.data()), value.size()}, reserve);
}

void HTTPConnectionManager::AddPostData(std::string_view text)
{
    m_pendingBody.AddData(text);
}

// Creating

void HTTPConnectionManager::CreateGetRequest(const String& url, const String& cookies, const HTTPHooks& hooks)
{
    CreateRequest(HTTPKind::Get, url, cookies, {}, {}, hooks);
}

void HTTPConnectionManager::CreatePostRequest(const String& url, const String& cookies, const HTTPHooks& hooks)
{
    Buffer body = std::move(m_pendingBody);
    m_pendingBody = Buffer();
    m_pendingBody.Reserve(body.GetCapacity());
    CreateRequest(HTTPKind::Post, url, cookies, std::move(body), {}, hooks);
}

void HTTPConnectionManager::CreateFilePostRequest(const String& url, const String& cookies, const Buffer& file,
                                                  const String& fileName, const HTTPHooks& hooks)
{
    CreateRequest(HTTPKind::FilePost, url, cookies, file, fileName, hooks);
}

String HTTPConnectionManager::FindCookies(const String& host, String given, uint32_t& serverID)
{
    serverID = 0;
    if (!m_network.IsStandalone())
        return {};
    NetworkInfos& infos = m_network.GetNetworkInfos();
    ServerInfos* record = infos.FindServerByURL(host);
    if (!record)
        record = infos.RegisterServerURL(host, {});
    if (!record)
        return given;
    serverID = record->id;
    return given.IsEmpty() ? record->session : given;
}

void HTTPConnectionManager::CreateRequest(HTTPKind kind, const String& url, const String& cookies, Buffer body,
                                          const String& fileName, const HTTPHooks& hooks)
{
    String host;
    int32_t port = 0;
    bool tls = false;
    String fullURL = url;
    if (NetworkManager::SplitURL(url, host, port, tls))
        fullURL += '/';

    HTTPRequest::Content content{.kind = kind,
                                 .url = fullURL,
                                 .referer = m_network.GetSourcePage(),
                                 .lineFeedOnly = m_lineFeedOnly,
                                 .body = std::move(body),
                                 .fileName = fileName};
    uint32_t serverID = 0;
    content.cookies = FindCookies(host, cookies, serverID);
    Owned<HTTPRequest> request = HTTPRequest::Create(std::move(content), host, hooks);
    if (!request) {
        constexpr const char* kWarnings[] = {"", "Failed to create HTTP Get Request.",
                                             "Failed to create HTTP Post Request.",
                                             "Failed to create HTTP File Post Request."};
        Log::Warning(kLog, kWarnings[uint32_t(kind)]);
        return;
    }
    request->serverID = serverID;
    // Uploads, and SOAP over TLS, need what only the sockets can do.
    const bool soapOverTLS =
        fullURL.Contains("https://") && request->GetContent().body.GetText().find("<soap") != std::string_view::npos;
    request->socketsOnly = kind == HTTPKind::Get    ? !m_useExternalTransport
                           : kind == HTTPKind::Post ? !m_useExternalTransport && soapOverTLS
                                                    : false;
    request->SetConnection(host, port, tls);
    Socket::Settings& connection = request->GetConnection();
    m_network.ConfigureConnection(connection);
    m_queue.Add(std::move(request));
}

// Ending

void HTTPConnectionManager::FinishRequest(uint32_t channel)
{
    HTTPRequest* request = channel < m_channels.GetCount() ? m_channels[channel].get() : nullptr;
    if (!request)
        return CallEnded(channel);
    if (request->finished)
        return;
    StoreCookies(*request);
    request->finished = true;
    if (!request->socketsOnly)
        CallEnded(channel);
}

void HTTPConnectionManager::StoreCookies(const HTTPRequest& request)
{
    if (!m_network.IsStandalone() || request.cookies.IsEmpty() || request.serverID == 0)
        return;
    NetworkInfos& infos = m_network.GetNetworkInfos();
    if (ServerInfos* record = infos.GetConfiguredServer(request.serverID))
        MergeCookies(record->session, request.cookies);
    infos.ShareCookies(request.GetHost(), request.serverID, request.cookies);
}

void HTTPConnectionManager::CancelAllRequests(bool notify)
{
    {
        const std::scoped_lock lock(m_mutex);
        m_stopping = true;
    }
    m_cancelConnects = true;
    Wake();
    Join();
    m_cancelConnects = false;
    m_queue.RemoveAll(true);
    const std::scoped_lock lock(m_mutex);
    for (uint32_t channel = 0; channel < m_channels.GetCount(); ++channel) {
        if (notify && m_channels[channel] && !m_channels[channel]->socketsOnly)
            CallEnded(channel);
    }
    m_channels.RemoveAll(true);
    m_stopping = false;
}

void HTTPConnectionManager::OpenURL(const String& url, const String& target)
{
    // Handed to the host as one argument: no shell ever sees it.
    if (!url.IsEmpty())
        m_openURL(url.CStr(), target.IsEmpty() ? "_self" : target.CStr());
}

void HTTPConnectionManager::SetNetworkIdle()
{
    NetworkInfos& infos = m_network.GetNetworkInfos();
    if (infos.networkStatus == NetworkStatus::Pending)
        infos.networkStatus = NetworkStatus::None;
}

void HTTPConnectionManager::WarnTimeout(const HTTPRequest& request)
{
    if ((!request.HasHeader() || request.HasAnnouncedLength()) && request.GetDeliveredOffset() == 0)
        Log::WarningF(kRequestLog, "%s timeout", request.GetURL().CStr());
}

// The update

void HTTPConnectionManager::Update()
{
    // Only this thread changes the slots, so it may look at them without the lock.
    if (m_queue.IsEmpty() && std::ranges::none_of(m_channels, [](const Owned<HTTPRequest>& r) { return bool(r); }))
        return;
    // The worker holds the lock only for one request's step at a time; whatever it holds up waits for the next frame.
    std::unique_lock lock(m_mutex, std::try_to_lock);
    if (!lock)
        return;
    bool changed = false;
    for (Owned<HTTPRequest>& slot : m_channels) {
        if (slot && slot->finished) {
            slot = nullptr;
            changed = true;
        }
    }
    for (uint32_t channel = 0; channel < m_channels.GetCount(); ++channel) {
        if (m_channels[channel] && !m_channels[channel]->finished)
            changed |= UpdateChannel(channel, lock);
    }
    if (!changed)
        StartQueuedRequest(lock);
    const bool live = std::ranges::any_of(m_channels, [](const Owned<HTTPRequest>& r) { return r && !r->finished; });
    lock.unlock();
    if (live && Start())
        Wake();
}

void HTTPConnectionManager::EndFailed(HTTPRequest& request, uint32_t channel)
{
    request.Fail();
    request.DeliverData();
    SetNetworkIdle();
    FinishRequest(channel);
}

bool HTTPConnectionManager::UpdateChannel(uint32_t channel, std::unique_lock<std::mutex>&)
{
    HTTPRequest& request = *m_channels[channel];
    const bool progressed = PollExternal(request, channel);

    if (request.HasHeader() && !request.redirectSeen) {
        request.redirectSeen = true;
        if (MessageParser_HTTP::IsRedirect(request.GetHeader()) && FollowRedirect(request, channel))
            return true;
    }
    if (request.HasConnectFailed()) {
        EndFailed(request, channel);
        return true;
    }
    if (request.IsComplete()) {
        if (!request.IsStatusAccepted()) {
            Log::WarningF(kRequestLog, "%s failed", request.GetURL().CStr());
            EndFailed(request, channel);
            return true;
        }
        if (request.DeliverData()) {
            FinishRequest(channel);
            return true;
        }
        if (request.IsDeferred())
            return Defer(request);
        if (request.IsTimedOut()) {
            request.DeliverData();
            FinishRequest(channel);
            return true;
        }
        return false;
    }
    if (request.IsBroken()) {
        // Cut short: what arrived is not the whole, and must not pass for it.
        Log::WarningF(kRequestLog, "%s failed", request.GetURL().CStr());
        EndFailed(request, channel);
        return true;
    }

    if (!request.IsDeferred()) {
        const bool done = request.DeliverData();
        if (done && request.HasHeader() && (request.HasDataHook() || !request.HasAnnouncedLength())) {
            FinishRequest(channel);
            return true;
        }
    }
    if (request.IsDeferred() && Defer(request))
        return true;
    if (progressed)
        request.ResetTimeout();
    if (request.IsTooSlow()) {
        // A server that sends a byte now and then would hold the channel for ever.
        Log::WarningF(kRequestLog, "%s is too slow", request.GetURL().CStr());
        EndFailed(request, channel);
        return true;
    }
    if (m_network.IsClosing() || request.IsTimedOut()) {
        const bool wholeEnough = request.HasHeader() && !request.HasAnnouncedLength() && !m_network.IsClosing();
        if (wholeEnough) {
            request.CompleteWithWhatArrived();
            if (!request.DeliverData())
                EndFailed(request, channel);
        } else {
            request.Fail();
            request.DeliverData();
        }
        SetNetworkIdle();
        WarnTimeout(request);
        FinishRequest(channel);
        return true;
    }
    return false;
}

// The request waits in the queue until its resume hook lets it go on.
bool HTTPConnectionManager::Defer(HTTPRequest& request)
{
    Owned<HTTPRequest> copy = request.Clone();
    if (!copy)
        return false;
    m_queue.Add(std::move(copy));
    request.finished = true;
    return true;
}

bool HTTPConnectionManager::FollowRedirect(HTTPRequest& request, uint32_t channel)
{
    const std::optional<String> location = MessageParser_HTTP::GetFieldValue(request.GetHeader(), "Location");
    if (!location || location->IsEmpty())
        return false;
    const String url = ResolveURL(request.GetURL(), *location);
    String host;
    int32_t port = 0;
    bool tls = false;
    const bool noPath = NetworkManager::SplitURL(url, host, port, tls);

    request.TakeCookies();
    StoreCookies(request);
    HTTPRequest::Content content = request.GetContent();
    content.url = noPath ? url + "/" : url;
    uint32_t serverID = 0;
    content.cookies = FindCookies(host, {}, serverID);

    const bool downgrade = request.GetConnection().tls && !tls;
    const bool carriesSecrets = !content.body.IsEmpty() || !content.cookies.IsEmpty() || !request.cookies.IsEmpty();
    if (request.redirectCount >= kMaxRedirects || (downgrade && carriesSecrets) || host.IsEmpty()) {
        Log::WarningF(kRequestLog, "%s : redirection refused", request.GetURL().CStr());
        EndFailed(request, channel);
        return true;
    }

    Owned<HTTPRequest> next = HTTPRequest::Create(std::move(content), host, request.GetHooks());
    // A restarted request that is sent elsewhere goes on from where its hook stopped, not from the first byte.
    if (next && request.GetDeliveredOffset() > 0 && !next->ContinueFrom(request.GetDeliveredOffset()))
        next = nullptr;
    if (!next) {
        EndFailed(request, channel);
        return true;
    }
    next->serverID = serverID;
    next->redirectCount = request.redirectCount + 1;
    next->socketsOnly = request.socketsOnly;
    next->SetConnection(host, port, tls);
    m_network.ConfigureConnection(next->GetConnection());
    request.cookies.Empty();
    FinishRequest(channel);
    m_queue.Add(std::move(next));
    return true;
}

// Whether new bytes came through the external transport.
bool HTTPConnectionManager::PollExternal(HTTPRequest& request, uint32_t channel)
{
    if (request.socketsOnly || !m_external.poll)
        return false;
    uint32_t newBytes = 0;
    uint32_t contentLength = 0;
    const uint8_t* data = nullptr;
    const char* header = nullptr;
    const int32_t result = m_external.poll(channel, newBytes, contentLength, data, header);
    request.AddExternalProgress(data ? std::span(data, newBytes) : std::span<const uint8_t>(), contentLength, header,
                                result == 0);
    return newBytes != 0;
}

void HTTPConnectionManager::StartTransfer(HTTPRequest& request, uint32_t channel)
{
    if (!HasExternalCallback() || request.socketsOnly)
        return;
    std::string_view header;
    std::span<const uint8_t> body;
    request.HandOver(header, body);
    const std::string lines(header);
    if (body.empty())
        m_external.startGet(channel, request.GetURL().CStr(), lines.c_str());
    else
        m_external.startPost(channel, request.GetURL().CStr(), body.data(), uint32_t(body.size()),
                             !request.GetContent().fileName.IsEmpty(), lines.c_str());
}

void HTTPConnectionManager::StartQueuedRequest(std::unique_lock<std::mutex>&)
{
    for (uint32_t channel = 0; channel < uint32_t(m_channelCount) && !m_queue.IsEmpty(); ++channel) {
        if (channel < m_channels.GetCount() && m_channels[channel])
            continue;
        for (uint32_t position = 0; position < m_queue.GetCount(); ++position) {
            HTTPRequest& request = *m_queue[position];
            if (request.IsDeferred() && !request.Resume())
                continue;
            request.ResetTimeout();
            if (channel >= m_channels.GetCount())
                m_channels.Resize(channel + 1);
            m_channels[channel] = std::move(m_queue[position]);
            m_queue.RemoveAt(position);
            StartTransfer(*m_channels[channel], channel);
            return;
        }
        return;
    }
}

} // namespace Corvane::ClientCore
