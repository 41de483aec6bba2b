#include "ClientCore/Network/HTTP/HTTPRequest.h"

#include "ClientCore/Messaging/MessageBuilder_HTTP.h"
#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

namespace {

constexpr uint32_t kOutputReserve = 0x100000;
constexpr LogCategory kLog = LogCategory::Loading;

// What one receive may add past the read-ahead, with room to spare.
constexpr uint32_t kReceiveSlack = 0x200000;

// Grows by doubling, so that a body that arrives in many pieces is not copied again with each one, but not past what
// the body can come to before the main thread takes it.
bool AppendGrowing(Buffer& buffer, std::span<const uint8_t> bytes, uint64_t ceiling)
{
    const uint64_t needed = uint64_t(buffer.GetSize()) + bytes.size();
    if (needed > 0xFFFFFFFF)
        return false;
    if (needed > buffer.GetCapacity()) {
        const uint64_t doubled = std::max<uint64_t>(uint64_t(buffer.GetCapacity()) * 2, 0x10000);
        if (!buffer.Reserve(uint32_t(std::max(needed, std::min(doubled, ceiling)))))
            return false;
    }
    return buffer.AddData(bytes);
}

} // namespace

Owned<HTTPRequest> HTTPRequest::Create(Content content, const String& host, const HTTPHooks& hooks)
{
    Owned<HTTPRequest> request = MakeOwned<HTTPRequest>();
    if (!request)
        return nullptr;
    request->m_content = std::move(content);
    request->m_host = host;
    request->m_hooks = hooks;
    request->m_output.Reserve(kOutputReserve);
    if (!request->RebuildText())
        return nullptr;
    return request;
}

bool HTTPRequest::RebuildText()
{
    using namespace MessageBuilder_HTTP;
    const Content& c = m_content;
    bool built = false;
    switch (c.kind) {
    case HTTPKind::Get: built = BuildGetHeaders(c.url, c.cookies, c.referer, c.lineFeedOnly, m_headerText); break;
    case HTTPKind::Post:
        built = BuildPostHeaders(c.url, c.cookies, c.referer, c.body, c.lineFeedOnly, m_headerText, m_body);
        break;
    case HTTPKind::FilePost:
        built =
            BuildFilePostHeaders(c.url, c.cookies, c.referer, c.body, c.fileName, c.lineFeedOnly, m_headerText, m_body);
        break;
    case HTTPKind::None: break;
    }
    if (!built)
        return false;
    m_output.Empty();
    m_sendOffset = 0;
    const String header = m_headerText + m_rangeText;
    return c.kind == HTTPKind::Get ? BuildGetRequest(c.url, m_host, header, m_output)
                                   : BuildPostRequest(c.url, m_host, header, m_body, m_output);
}

void HTTPRequest::SetConnection(const String& host, int32_t port, bool tls)
{
    m_connection.host = host;
    m_connection.port = port;
    m_connection.tls = tls;
    m_connectFailed = false;
}

bool HTTPRequest::NeedsConnection() const
{
    return !finished && !m_deferred && !m_connectFailed && !m_connecting && !m_broken && !m_complete &&
           !IsConnected() && IsSendPending();
}

void HTTPRequest::AttachConnection(Owned<Socket> socket)
{
    m_connecting = false;
    if (finished || m_deferred)
        return;
    if (socket && socket->IsConnected()) {
        m_socket = std::move(socket);
        m_clock.Reset();
        StartRateWindow();
    } else {
        // A wake-up hook that may have helped leaves the way open for another try.
        m_connectFailed = !socket || socket->HasConnectFailed();
    }
}

void HTTPRequest::SendStep()
{
    if (!IsConnected() || !IsSendPending())
        return;
    const int32_t count = m_socket->Send(m_output.GetBytes().subspan(m_sendOffset));
    if (count < 0) {
        m_broken = true;
        return;
    }
    m_sendOffset += uint32_t(count);
    m_transferred += uint32_t(count);
    m_moved += uint32_t(count);
    hasData |= count > 0;
    if (!IsSendPending()) {
        m_output.Empty();
        m_sendOffset = 0;
    }
    if (count > 0)
        m_clock.Reset();
}

bool HTTPRequest::TakesInput() const
{
    // Bytes that a hook leaves there while it waits for the whole reply do not hold up the rest of it.
    const uint32_t held = m_lastCallbackResult == HTTPResult::kNotNow ? 0 : m_heldSize;
    return IsConnected() && !m_complete && !m_broken && m_receivedBody.GetSize() - held < kReadAhead &&
           m_receivedBody.GetSize() <= kMaxKeptBytes;
}

void HTTPRequest::ReceiveStep()
{
    if (!TakesInput())
        return;
    const int32_t count = m_socket->Receive(m_input);
    if (count > 0) {
        hasData = true;
        m_moved += uint32_t(count);
        m_clock.Reset();
        if (!HasHeader()) {
            Buffer body;
            if (!MessageParser_HTTP::SplitHeader(m_input, m_header, body, m_headerSearched)) {
                m_headerSearched = m_input.GetSize();
                // A header that never ends would take all memory.
                if (m_input.GetSize() > kMaxHeaderSize) {
                    Log::WarningF(LogCategory::Loading, "%s : the response header is too long", GetURL().CStr());
                    m_broken = true;
                }
                return;
            }
            OnHeader();
            if (!m_broken)
                AddBody(body.GetBytes());
        } else {
            AddBody(m_input.GetBytes());
            m_input.Empty();
        }
        m_complete = HasHeader() && !m_noLength && m_transferred >= m_contentLength;
        return;
    }
    if (count == 0)
        return;
    // Only the peer's close can end a response: then it is whole unless something announced is missing. A failure, as
    // a reset, cuts it wherever it was.
    m_socket->Close();
    const bool closed = count == Transport::kEndOfStream;
    if (closed && HasHeader() && m_noLength)
        CompleteWithWhatArrived();
    else if (closed && HasHeader() && m_transferred >= m_contentLength)
        m_complete = true;
    else
        m_broken = true;
}

void HTTPRequest::OnHeader()
{
    using namespace MessageParser_HTTP;
    m_statusOk = MessageParser_HTTP::IsStatusAccepted(m_header);
    const std::optional<uint64_t> length = ParseContentLength(m_header);
    m_noLength = !length;
    m_contentLength = uint32_t(std::min<uint64_t>(length.value_or(0), 0xFFFFFFFF));
    // Such a body could be neither counted nor kept, and taking it for one without a length would pass a cut one for
    // whole.
    if (length && *length > 0xFFFFFFFF) {
        Log::WarningF(kLog, "%s : the announced length is too large", GetURL().CStr());
        m_broken = true;
    }
    m_transferred = 0;
    m_lengthBase = m_skip = 0;
    if (m_deliveredOffset > 0 && !m_rangeText.IsEmpty()) {
        // A partial answer starts where delivery stopped; a whole one starts again from the first byte.
        if (ParseStatusCode(m_header) == 206u)
            m_lengthBase = m_deliveredOffset;
        else
            m_skip = m_deliveredOffset;
    }
}

bool HTTPRequest::AddBody(std::span<const uint8_t> bytes)
{
    const size_t skipped = std::min<size_t>(m_skip, bytes.size());
    const uint64_t ceiling = std::min<uint64_t>(m_heldSize + kReadAhead, kMaxKeptBytes) + kReceiveSlack;
    if (uint64_t(m_transferred) + bytes.size() > 0xFFFFFFFF ||
        !AppendGrowing(m_receivedBody, bytes.subspan(skipped), ceiling)) {
        Log::WarningF(kLog, "%s : the reply is too large", GetURL().CStr());
        m_broken = true;
        return false;
    }
    m_transferred += uint32_t(bytes.size());
    m_skip -= uint32_t(skipped);
    return true;
}

void HTTPRequest::StartRateWindow()
{
    m_measuringRate = true;
    m_rateBase = m_moved;
    m_rateClock.Reset();
}

bool HTTPRequest::IsTooSlow()
{
    if (!m_measuringRate || m_complete || m_rateClock.Update() < kRateWindowSeconds)
        return false;
    const uint64_t moved = m_moved - m_rateBase;
    StartRateWindow();
    return moved < uint64_t(kMinBytesPerSecond * kRateWindowSeconds);
}

void HTTPRequest::HandOver(std::string_view& header, std::span<const uint8_t>& body)
{
    m_handedText = m_headerText + m_rangeText;
    header = m_handedText;
    body = m_body.GetBytes();
    m_output.Empty();
    m_sendOffset = 0;
    StartRateWindow();
}

void HTTPRequest::AddExternalProgress(std::span<const uint8_t> bytes, uint32_t contentLength, const char* header,
                                      bool complete)
{
    if (!HasHeader() && header && *header) {
        m_header = header;
        OnHeader();
    }
    if (!bytes.empty()) {
        hasData = true;
        m_moved += bytes.size();
        m_clock.Reset();
        AddBody(bytes);
    }
    if (contentLength)
        m_contentLength = contentLength;
    m_complete = complete;
}

void HTTPRequest::CompleteWithWhatArrived()
{
    m_contentLength = m_transferred;
    m_complete = true;
}

void HTTPRequest::Fail()
{
    m_statusOk = false;
}

void HTTPRequest::TakeCookies()
{
    if (HasHeader())
        MessageParser_HTTP::ParseCookies(m_header, cookies);
}

bool HTTPRequest::DeliverData()
{
    if (!m_hooks.data) {
        m_lastCallbackResult = HTTPResult::kDone;
        if (!HasHeader())
            return false;
        m_receivedBody.Empty(true);
        TakeCookies();
        return true;
    }

    // The worker waits on the lock meanwhile, so nothing is added while the hook reads.
    Buffer piece = std::move(m_receivedBody);
    m_receivedBody = Buffer();
    m_heldSize = 0;
    const uint32_t length = m_contentLength + m_lengthBase;
    const int32_t size = m_statusOk ? int32_t(piece.GetSize()) : HTTPResult::kUnusable;
    const uint8_t* data = piece.IsEmpty() ? nullptr : piece.GetData();
    const int32_t result = m_hooks.data(data, size, length, m_complete, m_header, m_hooks.dataUser1, m_hooks.dataUser2);

    const uint32_t offered = m_statusOk ? piece.GetSize() : 0;
    const bool changed = result != m_lastCallbackResult;
    m_lastCallbackResult = result;
    switch (result) {
    case HTTPResult::kDone:
        m_deliveredOffset += offered;
        m_complete = true;
        TakeCookies();
        return true;
    case HTTPResult::kUnusable:
        Log::WarningF(kLog, "%s cannot be processed.", GetURL().CStr());
        m_deliveredOffset += offered;
        return true;
    case HTTPResult::kNotNow:
    case HTTPResult::kWait:
        if (piece.GetSize() > kMaxKeptBytes) {
            // A reply that is only read once whole, and never ends, would take all memory.
            Log::WarningF(kLog, "%s : the reply is too large to keep", GetURL().CStr());
            m_broken = true;
            m_statusOk = false;
            m_lastCallbackResult = m_hooks.data(nullptr, HTTPResult::kUnusable, length, m_complete, m_header,
                                                m_hooks.dataUser1, m_hooks.dataUser2);
            return true;
        }
        // The bytes stay, to be offered again with those that arrive meanwhile.
        m_heldSize = piece.GetSize();
        m_receivedBody = std::move(piece);
        // The hook holds the transfer up, not the server: its clocks wait.
        if (result == HTTPResult::kNotNow) {
            m_clock.Reset();
            StartRateWindow();
        }
        return false;
    case HTTPResult::kRestartLater:
        m_deliveredOffset += offered;
        SetDeferred(true);
        return false;
    default:
        m_deliveredOffset += offered;
        if (changed)
            m_clock.Reset();
        // Its storage serves the next bytes.
        piece.Empty();
        m_receivedBody = std::move(piece);
        return false;
    }
}

bool HTTPRequest::IsTimedOut()
{
    const float elapsed = m_clock.Update();
    if (!HasHeader())
        return elapsed > kSilenceSeconds;
    if (m_complete)
        return elapsed > kCompleteGraceSeconds;
    return elapsed > (m_noLength ? kUnannouncedEndSeconds : kSilenceSeconds);
}

void HTTPRequest::ResetResponse()
{
    m_header.Empty();
    m_input.Empty();
    m_headerSearched = 0;
    m_receivedBody.Empty(true);
    m_heldSize = 0;
    m_contentLength = m_transferred = m_lengthBase = m_skip = 0;
    m_noLength = m_complete = m_broken = false;
    m_statusOk = true;
    redirectSeen = false;
}

void HTTPRequest::SetDeferred(bool deferred)
{
    if (deferred == m_deferred)
        return;
    m_deferred = deferred;
    if (m_socket)
        m_socket->Close();
    m_socket = nullptr;
    m_clock.Reset();
    finished = false;
    if (!deferred)
        return;
    // Once bytes went either way, the server may have begun to answer: the restart asks from where delivery stopped,
    // from the first byte when nothing was delivered.
    const bool transferred = m_transferred != 0;
    ResetResponse();
    if (!(transferred ? ContinueFrom(m_deliveredOffset) : RebuildText()))
        m_broken = true;
}

bool HTTPRequest::ContinueFrom(uint32_t deliveredOffset)
{
    m_deliveredOffset = deliveredOffset;
    m_rangeText = String::Format("Range: bytes=%u-\n", deliveredOffset);
    return RebuildText();
}

bool HTTPRequest::Resume()
{
    const bool keepWaiting = m_hooks.resume && m_hooks.resume(m_hooks.resumeUser1, m_hooks.resumeUser2);
    SetDeferred(keepWaiting);
    return !m_deferred;
}

Owned<HTTPRequest> HTTPRequest::Clone() const
{
    Owned<HTTPRequest> copy = MakeOwned<HTTPRequest>();
    if (!copy)
        return nullptr;
    HTTPRequest& c = *copy;
    c.m_content = m_content;
    c.m_hooks = m_hooks;
    c.m_host = m_host;
    c.m_headerText = m_headerText;
    c.m_rangeText = m_rangeText;
    c.m_body = m_body;
    c.m_connection = m_connection;
    c.m_output = m_output;
    c.m_sendOffset = m_sendOffset;
    c.m_deferred = m_deferred;
    c.m_deliveredOffset = m_deliveredOffset;
    c.m_lastCallbackResult = m_lastCallbackResult;
    c.m_connectFailed = m_connectFailed;
    c.serverID = serverID;
    c.redirectCount = redirectCount;
    c.socketsOnly = socketsOnly;
    c.hasData = hasData;
    c.cookies = cookies;
    return copy;
}

} // namespace Corvane::ClientCore
