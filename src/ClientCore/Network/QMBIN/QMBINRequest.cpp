#include "ClientCore/Network/QMBIN/QMBINRequest.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <cstring>

namespace Corvane::ClientCore {

namespace {

constexpr uint32_t kReceiveReserve = 1u << 20;
// Handed-over bytes are moved out of the receive buffer only once they are this many and half of it, so that each
// byte moves about once.
constexpr uint32_t kCompactAt = 64u << 10;
constexpr uint32_t kFirstIDOffset = 9;
constexpr uint32_t kSecondIDOffset = 13;

// Buffers grow only as far as asked; these, which take many small frames, double instead.
void Append(Buffer& to, std::span<const uint8_t> bytes)
{
    const uint64_t needed = uint64_t(to.GetSize()) + bytes.size();
    if (needed > to.GetCapacity())
        to.Reserve(
            uint32_t(std::min<uint64_t>(std::max<uint64_t>(needed, uint64_t(to.GetCapacity()) * 2), UINT32_MAX)));
    to.AddData(bytes);
}

void Drain(Buffer& from, Buffer& to)
{
    if (from.IsEmpty())
        return;
    if (to.IsEmpty())
        std::swap(from, to);
    else
        Append(to, from.GetBytes());
    from.Empty();
}

uint32_t SizeOf(const QMBINRequest::Inbox& inbox)
{
    return inbox.system.GetSize() + inbox.messages.GetSize() + inbox.sound.GetSize();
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
    // A server's end of a client grows its buffer as bytes come instead: a flood of connections that send nothing
    // should cost nothing.
    if (role == Role::Client)
        m_receive.Reserve(kReceiveReserve);
}

QMBINRequest::~QMBINRequest()
{
    // What waits goes out with the leave, which is said once: one that waits already is not said again.
    if (m_linked && m_role != Role::Listener && m_endpoint.GetFrameContext().game && (m_leaveSaid || QueueLeave()))
        SendStep();
    Close();
}

// A voice connection carries sound alone, and one that has not greeted has no session to leave.
bool QMBINRequest::QueueLeave()
{
    if (m_voice || m_awaitingGreeting || m_leaveSaid)
        return false;
    m_scratch.Empty();
    if (!MessageBuilder_QMBIN::WriteSystemMessage(m_endpoint.GetFrameContext(), m_userID,
                                                  uint32_t(QMBINCommand::LeaveSession), m_scratch))
        return false;
    Queue(m_scratch.GetBytes(), false);
    m_leaveSaid = true;
    return true;
}

void QMBINRequest::Bind(uint32_t userID)
{
    m_userID = userID;
    m_bound = true;
    m_endpoint.OnOutputQueued();
}

void QMBINRequest::Drop()
{
    m_dropped = true;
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
        bool pending = false;
        {
            std::lock_guard lock(m_sendMutex);
            pending = !m_queued.IsEmpty() || m_sent < m_sending.GetSize();
        }
        // The last words to this peer.
        if (pending && (m_leaveSaid || QueueLeave()))
            SendStep();
    }
    if (moved) {
        Close();
        // What the old peer sent and the main thread has not read yet is not the new peer's: a welcome among it would
        // give this end the old peer's id.
        {
            std::lock_guard lock(m_inboxMutex);
            m_arrived.Empty();
            m_arrivedBytes = 0;
        }
        m_staging.Empty();
        m_fetched.Empty();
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
    std::lock_guard lock(m_timerMutex);
    m_linkTimer.Reset();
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
    {
        std::lock_guard lock(m_timerMutex);
        m_retryTimer.Reset();
    }
    // Counted once the wait for the retry has begun, so that a failure seen from another thread has its wait begun.
    ++m_failures;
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

float QMBINRequest::UpdateLinkTimer()
{
    std::lock_guard lock(m_timerMutex);
    return m_linkTimer.Update();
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
    if (userID == m_userID && command == uint32_t(QMBINCommand::LeaveSession))
        m_leaveSaid = true;
    else if (userID == m_userID && command == uint32_t(QMBINCommand::JoinSession))
        m_leaveSaid = false;
    return true;
}

void QMBINRequest::DiscardPendingSound()
{
    std::lock_guard lock(m_sendMutex);
    m_queuedSound.Empty();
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

bool QMBINRequest::QueueGreeting(std::span<const uint8_t> frames)
{
    {
        std::lock_guard lock(m_sendMutex);
        // A queue that overflowed drops the link at the connection thread's next step, however soon the greeting is
        // queued; the next link waits for a greeting of its own.
        if (!m_awaitingGreeting || m_overflowed)
            return false;
        Buffer waiting = std::move(m_queued);
        m_queued = Buffer(frames);
        Append(m_queued, waiting.GetBytes());
        m_awaitingGreeting = false;
    }
    m_endpoint.OnOutputQueued();
    return true;
}

bool QMBINRequest::IsAwaitingGreetingOn(uint32_t link) const
{
    // The link before its count: Connect counts a link before it marks it linked, so that a link seen here with the
    // count that was told is that one, and not the next one, which the connection thread may be making meanwhile.
    return IsLinked() && m_linkSerial == link && m_awaitingGreeting && !IsClosed();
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
        if (m_overflowed)
            return;
        const uint64_t waiting =
            uint64_t(m_queued.GetSize()) + m_queuedSound.GetSize() + (m_sending.GetSize() - m_sent);
        if (waiting + frames.size() > kMaxQueued) {
            // Whoever leaves this much unread is not reading: holding more for it would only fill the memory.
            Log::WarningF(LogCategory::Network, "The session connection of user %u takes too long to read: it closes",
                          unsigned(m_userID));
            m_overflowed = true;
            m_queued.Empty(true);
            m_queuedSound.Empty(true);
        } else {
            Append(sound ? m_queuedSound : m_queued, frames);
        }
    }
    m_endpoint.OnOutputQueued();
}

QMBINRequest::Inbox& QMBINRequest::Fetch()
{
    if (m_role == Role::Local)
        return m_fetched;
    std::unique_lock lock(m_inboxMutex, std::try_to_lock);
    if (!lock)
        return m_fetched;
    Drain(m_arrived.system, m_fetched.system);
    Drain(m_arrived.messages, m_fetched.messages);
    Drain(m_arrived.sound, m_fetched.sound);
    const bool madeRoom = m_arrivedBytes.exchange(0) != 0;
    lock.unlock();
    if (madeRoom && m_stalled)
        m_endpoint.OnOutputQueued();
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
    m_leaveSaid = false;
    m_overflowed = false;
    ++m_linkSerial;
    m_linked = true;
    std::lock_guard lock(m_timerMutex);
    m_linkTimer.Reset();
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
    // A frame cut short by the old link would corrupt the stream of the next. A served client has no next.
    m_receive.Empty(m_role == Role::ServedClient);
    m_receiveStart = 0;
    m_oversized = false;
    m_held = false;
    m_stalled = false;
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
    if (IsDropping()) {
        Close();
        return false;
    }
    if (m_awaitingGreeting)
        return true;
    if (!m_stalled) {
        const int32_t received = m_transport->Receive(m_receive);
        if (received < 0 || m_transport->HasIOError()) {
            Close();
            return false;
        }
    }
    return Deliver();
}

bool QMBINRequest::Deliver()
{
    const uint32_t arrived = m_arrivedBytes;
    const uint32_t budget = arrived < kInboxBudget ? kInboxBudget - arrived : 0;
    const uint32_t consumed = DeliverFrames(m_receive, m_staging, m_receiveStart, budget);
    m_stalled = m_held || m_pastBudget;
    if (m_oversized) {
        Log::Warning(LogCategory::Network, "A peer sent a frame above 1 MiB: its connection closes");
        Close();
        return false;
    }
    if (const uint32_t staged = SizeOf(m_staging)) {
        std::lock_guard lock(m_inboxMutex);
        Drain(m_staging.system, m_arrived.system);
        Drain(m_staging.messages, m_arrived.messages);
        Drain(m_staging.sound, m_arrived.sound);
        m_arrivedBytes += staged;
    }
    if (consumed > m_receiveStart) {
        ResetKeepAlive();
        m_receiveStart = consumed;
        if (consumed >= m_receive.GetSize()) {
            m_receive.Empty();
            m_receiveStart = 0;
        } else if (consumed >= kCompactAt && consumed >= m_receive.GetSize() / 2) {
            m_receive.RemoveLeft(consumed);
            m_receiveStart = 0;
        }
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
    if (IsDropping()) {
        Close();
        return false;
    }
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

uint32_t QMBINRequest::DeliverFrames(Buffer& source, Inbox& inbox, uint32_t start, uint32_t budget)
{
    uint32_t consumed = start;
    m_held = false;
    m_pastBudget = false;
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
        if (SizeOf(inbox) >= budget) {
            m_pastBudget = true;
            return *start;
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
        case QMBINFrameKind::System: Append(inbox.system, whole); break;
        case QMBINFrameKind::UserMessage:
        case QMBINFrameKind::SceneMessage:
        case QMBINFrameKind::BroadcastMessage:
            if (HoldsOneRecord(frame))
                Append(inbox.messages, whole);
            break;
        case QMBINFrameKind::Sound:
            if (ReadSound(frame.payload))
                Append(inbox.sound, whole);
            break;
        default: break;
        }
    }
}

} // namespace Corvane::ClientCore
