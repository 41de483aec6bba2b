#include "ClientCore/Network/QMBIN/QMBINRequest.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <cstring>

namespace Corvane::ClientCore {

namespace {

constexpr uint32_t kReceiveReserve = 1u << 20;
constexpr uint32_t kFirstIDOffset = 9;
constexpr uint32_t kSecondIDOffset = 13;

void Drain(Buffer& from, Buffer& to)
{
    if (from.IsEmpty())
        return;
    if (to.IsEmpty())
        std::swap(from, to);
    else
        to.AddData(from.GetBytes());
    from.Empty();
}

void WriteWordAt(Buffer& buffer, uint32_t position, uint32_t word)
{
    buffer.WriteDataAt(sizeof word, &word, position);
}

bool IsCommand(const QMBINFrame& frame, QMBINCommand command)
{
    return frame.header.kind == QMBINFrameKind::System && QMBINCommand(frame.header.secondID) == command;
}

// A message frame carries one whole record: a user event for its target, or a scene event.
bool HoldsOneRecord(const QMBINFrame& frame)
{
    const std::optional<MessageAddress> address = ReadMessageRecord(frame.payload);
    if (!address)
        return false;
    switch (frame.header.kind) {
    case QMBINFrameKind::UserMessage:
        return address->kind == MessageKind::UserEvent && address->id == frame.header.secondID;
    case QMBINFrameKind::SceneMessage: return address->kind == MessageKind::SceneEvent;
    case QMBINFrameKind::BroadcastMessage:
        return address->kind == MessageKind::UserEvent || address->kind == MessageKind::SceneEvent;
    default: return false;
    }
}

} // namespace

Owned<Transport> QMBINEndpoint::MakeListener(TransportMode, uint16_t)
{
    return nullptr;
}

bool QMBINEndpoint::IsGreetedUserAt(uint32_t, uint32_t) const
{
    return false;
}

void QMBINRequest::Inbox::Empty()
{
    system.Empty();
    messages.Empty();
    sound.Empty();
}

QMBINRequest::QMBINRequest(QMBINEndpoint& endpoint, Role role, TransportMode mode)
    : m_endpoint(endpoint), m_role(role), m_mode(mode)
{
    if (role == Role::Client || role == Role::ServedClient)
        m_receive.Reserve(kReceiveReserve);
}

QMBINRequest::~QMBINRequest()
{
    if (m_linked && m_role != Role::Listener && m_endpoint.GetFrameContext().game) {
        m_scratch.Empty();
        if (MessageBuilder_QMBIN::WriteSystemMessage(m_endpoint.GetFrameContext(), m_userID,
                                                     uint32_t(QMBINCommand::LeaveSession), m_scratch)) {
            Queue(m_scratch.GetBytes(), false);
            m_awaitingGreeting = false;
            SendStep();
        }
    }
    Close();
}

void QMBINRequest::Bind(uint32_t userID)
{
    m_userID = userID;
    m_bound = true;
    m_endpoint.OnOutputQueued();
}

void QMBINRequest::SetHost(const String& host, uint16_t port)
{
    Log::Message(LogCategory::None,
                 String::Format("Connected ( %s ) :SetHost %s:%i->%s:%i", IsLinked() ? "true" : "false", m_host.CStr(),
                                int(m_port), host.CStr(), int(port))
                     .CStr());
    const bool moved = host != m_host || port != m_port;
    if (m_linked && (moved || m_host.IsEmpty())) {
        Log::Message(LogCategory::None, "Send Disconnected Message");
        m_scratch.Empty();
        bool pending = false;
        {
            std::lock_guard lock(m_sendMutex);
            pending = !m_queued.IsEmpty() || m_sent < m_sending.GetSize();
        }
        if (pending && MessageBuilder_QMBIN::WriteSystemMessage(m_endpoint.GetFrameContext(), m_userID,
                                                                uint32_t(QMBINCommand::LeaveSession), m_scratch)) {
            Queue(m_scratch.GetBytes(), false);
            // The last words to this peer, greeted or not.
            m_awaitingGreeting = false;
            SendStep();
        }
    }
    if (moved) {
        Close();
        m_host = host;
        m_port = port;
    }
    m_connectFailed = false;
    m_givenUp = false;
    m_failures = 0;
    std::lock_guard lock(m_timerMutex);
    m_retryTimer.Reset();
}

void QMBINRequest::Adopt(Owned<Transport> transport, uint32_t peerAddress)
{
    m_transport = std::move(transport);
    m_peerAddress = peerAddress;
    m_linked = m_transport && m_transport->IsConnected();
}

bool QMBINRequest::Listen(uint16_t port)
{
    Close();
    m_transport = m_endpoint.MakeListener(m_mode, port);
    m_linked = m_transport != nullptr;
    return m_linked;
}

Owned<Transport> QMBINRequest::Accept(uint32_t& peerAddress)
{
    return m_transport ? m_transport->Accept(peerAddress) : nullptr;
}

void QMBINRequest::CountFailure()
{
    ++m_failures;
    std::lock_guard lock(m_timerMutex);
    m_retryTimer.Reset();
}

float QMBINRequest::UpdateRetryTimer()
{
    std::lock_guard lock(m_timerMutex);
    return m_retryTimer.Update();
}

float QMBINRequest::UpdateKeepAliveTimer()
{
    std::lock_guard lock(m_timerMutex);
    return m_keepAlive.Update();
}

void QMBINRequest::ResetKeepAlive()
{
    std::lock_guard lock(m_timerMutex);
    m_keepAlive.Reset();
    m_pingPending = false;
}

bool QMBINRequest::SendMessageFor(uint32_t command, uint32_t userID)
{
    m_scratch.Empty();
    if (!MessageBuilder_QMBIN::WriteSystemMessage(m_endpoint.GetFrameContext(), userID, command, m_scratch))
        return false;
    Queue(m_scratch.GetBytes(), false);
    return true;
}

void QMBINRequest::AppendMessage(std::span<const uint8_t> frames)
{
    Queue(frames, false);
}

void QMBINRequest::AppendSoundMessage(std::span<const uint8_t> frames)
{
    Queue(frames, true);
}

void QMBINRequest::AppendRelayedMessage(std::span<const uint8_t> frame)
{
    Buffer copy(frame);
    WriteWordAt(copy, kSecondIDOffset, m_userID);
    Queue(copy.GetBytes(), false);
}

void QMBINRequest::QueueGreeting(std::span<const uint8_t> frames)
{
    {
        std::lock_guard lock(m_sendMutex);
        Buffer waiting = std::move(m_queued);
        m_queued = Buffer(frames);
        m_queued.AddData(waiting.GetBytes());
        m_awaitingGreeting = false;
    }
    m_endpoint.OnOutputQueued();
}

void QMBINRequest::Queue(std::span<const uint8_t> frames, bool sound)
{
    if (frames.empty())
        return;
    if (m_role == Role::Local) {
        Buffer copy(frames);
        DeliverFrames(copy, m_fetched);
        return;
    }
    {
        std::lock_guard lock(m_sendMutex);
        (sound ? m_queuedSound : m_queued).AddData(frames);
    }
    m_endpoint.OnOutputQueued();
}

QMBINRequest::Inbox& QMBINRequest::Fetch()
{
    if (m_role != Role::Local) {
        std::lock_guard lock(m_inboxMutex);
        Drain(m_arrived.system, m_fetched.system);
        Drain(m_arrived.messages, m_fetched.messages);
        Drain(m_arrived.sound, m_fetched.sound);
    }
    return m_fetched;
}

bool QMBINRequest::Connect()
{
    Close();
    if (m_mode == TransportMode::Sockets && m_port == kPeerPort)
        m_mode = TransportMode::PeerSession;
    if (m_mode == TransportMode::Reserved3 || m_mode == TransportMode::Reserved4 ||
        (m_mode == TransportMode::Sockets && !HasRemoteHost()))
        return false;
    m_transport = m_endpoint.MakeTransport(m_mode, m_host, m_port);
    if (!m_transport) {
        m_connectFailed = true;
        return false;
    }
    if (!m_transport->Connect()) {
        m_connectFailed = m_transport->HasConnectFailed();
        m_transport.reset();
        return false;
    }
    m_connectFailed = false;
    m_peerAddress = 0;
    m_awaitingGreeting = m_role == Role::Client && !m_voice;
    m_linked = true;
    return true;
}

bool QMBINRequest::Reconnect()
{
    if (Connect())
        return true;
    m_connectFailed = false;
    return false;
}

void QMBINRequest::Close()
{
    if (m_transport)
        m_transport->Close();
    m_transport.reset();
    m_linked = false;
    // A frame cut short by the old link would corrupt the stream of the next.
    m_receive.Empty();
    m_oversized = false;
    m_held = false;
    std::lock_guard lock(m_sendMutex);
    m_sending.Empty();
    m_sent = 0;
}

bool QMBINRequest::ReceiveStep()
{
    if (m_role == Role::Local)
        return true;
    if (!m_linked && (m_role != Role::Client || !Connect()))
        return false;
    const int32_t received = m_transport->Receive(m_receive);
    if (received < 0 || m_transport->HasIOError()) {
        Close();
        return false;
    }
    uint32_t consumed = 0;
    {
        std::lock_guard lock(m_inboxMutex);
        consumed = DeliverFrames(m_receive, m_arrived);
    }
    if (m_oversized) {
        Log::Warning(LogCategory::Network, "A peer sent a frame above 1 MiB: its connection closes");
        Close();
        return false;
    }
    if (consumed > 0) {
        ResetKeepAlive();
        if (consumed >= m_receive.GetSize())
            m_receive.Empty();
        else
            m_receive.RemoveLeft(consumed);
    }
    return true;
}

bool QMBINRequest::HasPendingOutput()
{
    std::lock_guard lock(m_sendMutex);
    return !m_awaitingGreeting && (m_sent < m_sending.GetSize() || !m_queued.IsEmpty() || !m_queuedSound.IsEmpty());
}

bool QMBINRequest::HasPendingSound()
{
    std::lock_guard lock(m_sendMutex);
    return !m_queuedSound.IsEmpty();
}

bool QMBINRequest::SendStep()
{
    if (m_role == Role::Local)
        return true;
    if (!m_linked && (m_role != Role::Client || !Connect()))
        return false;
    std::unique_lock lock(m_sendMutex, std::try_to_lock);
    if (!lock || m_awaitingGreeting)
        return true;
    if (m_sent >= m_sending.GetSize()) {
        m_sending.Empty();
        m_sent = 0;
        Drain(m_queued, m_sending);
        Drain(m_queuedSound, m_sending);
    }
    if (m_sending.IsEmpty())
        return true;
    const int32_t sent = m_transport->Send(m_sending.GetBytes().subspan(m_sent));
    if (sent < 0 || m_transport->HasIOError()) {
        lock.unlock();
        Close();
        return false;
    }
    m_sent += uint32_t(sent);
    return true;
}

QMBINRequest::Admission QMBINRequest::Admit(Buffer& source, uint32_t start, const QMBINFrame& frame)
{
    if (m_bound) {
        // A voice connection carries sound alone.
        if (m_voice && frame.header.kind != QMBINFrameKind::Sound && !IsCommand(frame, QMBINCommand::Ping))
            return Admission::Drop;
        WriteWordAt(source, start + kFirstIDOffset, m_userID);
        return Admission::Pass;
    }
    if (m_greeted)
        return Admission::Wait;
    if (IsCommand(frame, QMBINCommand::Ping))
        return Admission::Pass;
    if (IsCommand(frame, QMBINCommand::Hello)) {
        const std::optional<uint32_t> key = ReadHelloRequest(frame.payload);
        if (!key || !m_endpoint.AcceptsApplicationKey(*key))
            return Admission::Drop;
        m_greeted = true;
        return Admission::Pass;
    }
    // A second connection of a greeted client, for its sound.
    if (frame.header.kind == QMBINFrameKind::Sound && m_endpoint.IsGreetedUserAt(frame.header.firstID, m_peerAddress)) {
        m_voice = true;
        m_userID = frame.header.firstID;
        m_greeted = true;
        m_bound = true;
        return Admission::Pass;
    }
    return Admission::Drop;
}

uint32_t QMBINRequest::DeliverFrames(Buffer& source, Inbox& inbox)
{
    uint32_t consumed = 0;
    m_held = false;
    while (true) {
        const std::optional<uint32_t> start = FindFrame(source, consumed);
        if (!start) {
            // Keep what may be the start of a tag.
            const uint32_t size = source.GetSize();
            consumed = std::max(consumed, size > 3 ? size - 3 : 0u);
            return consumed;
        }
        QMBINFrame frame;
        const FrameRead read = ReadFrame(source.GetBytes().subspan(*start), frame);
        if (read == FrameRead::Incomplete)
            return *start;
        if (read == FrameRead::Oversized) {
            m_oversized = true;
            return source.GetSize();
        }
        if (m_role == Role::ServedClient) {
            const Admission admission = Admit(source, *start, frame);
            if (admission == Admission::Wait) {
                m_held = true;
                return *start;
            }
            consumed = *start + kFrameHeaderSize + frame.header.length;
            if (admission == Admission::Drop)
                continue;
        } else {
            consumed = *start + kFrameHeaderSize + frame.header.length;
        }
        const auto whole = source.GetBytes().subspan(*start, kFrameHeaderSize + frame.header.length);
        switch (frame.header.kind) {
        case QMBINFrameKind::System: inbox.system.AddData(whole); break;
        case QMBINFrameKind::UserMessage:
        case QMBINFrameKind::SceneMessage:
        case QMBINFrameKind::BroadcastMessage:
            if (HoldsOneRecord(frame))
                inbox.messages.AddData(whole);
            break;
        case QMBINFrameKind::Sound:
            if (ReadSound(frame.payload))
                inbox.sound.AddData(whole);
            break;
        default: break;
        }
    }
}

} // namespace Corvane::ClientCore
