#include "ClientCore/Network/QMBIN/QMBINRequest.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <cstring>

namespace Corvane::ClientCore {

namespace {

constexpr uint32_t kReceiveReserve = 1u << 20;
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

} // namespace

void QMBINRequest::Inbox::Empty()
{
    system.Empty();
    messages.Empty();
    sound.Empty();
}

QMBINRequest::QMBINRequest(QMBINEndpoint& endpoint, Role role) : m_endpoint(endpoint), m_role(role)
{
    if (role != Role::Local)
        m_receive.Reserve(kReceiveReserve);
}

QMBINRequest::~QMBINRequest()
{
    if (m_linked && m_endpoint.GetFrameContext().game) {
        m_scratch.Empty();
        if (MessageBuilder_QMBIN::WriteSystemMessage(m_endpoint.GetFrameContext(), m_userID,
                                                     uint32_t(QMBINCommand::LeaveSession), m_scratch)) {
            Queue(m_scratch.GetBytes(), false);
            SendStep();
        }
    }
    Close();
}

void QMBINRequest::SetHost(const String& host, uint16_t port)
{
    Log::Message(LogCategory::Network,
                 String::Format("Connected ( %s ) :SetHost %s:%i->%s:%i", IsLinked() ? "true" : "false", m_host.CStr(),
                                int(m_port), host.CStr(), int(port))
                     .CStr());
    const bool moved = host != m_host || port != m_port;
    if (m_linked && (moved || m_host.IsEmpty())) {
        Log::Message(LogCategory::Network, "Send Disconnected Message");
        m_scratch.Empty();
        bool pending = false;
        {
            std::lock_guard lock(m_sendMutex);
            pending = !m_queued.IsEmpty() || m_sent < m_sending.GetSize();
        }
        if (pending && MessageBuilder_QMBIN::WriteSystemMessage(m_endpoint.GetFrameContext(), m_userID,
                                                                uint32_t(QMBINCommand::LeaveSession), m_scratch)) {
            Queue(m_scratch.GetBytes(), false);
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
    m_retryTimer.Reset();
}

void QMBINRequest::Adopt(Owned<Transport> transport, uint32_t peerAddress)
{
    m_transport = std::move(transport);
    m_peerAddress = peerAddress;
    m_linked = m_transport && m_transport->IsConnected();
}

void QMBINRequest::CountFailure()
{
    ++m_failures;
    m_retryTimer.Reset();
}

bool QMBINRequest::IsKeepAliveDue()
{
    std::lock_guard lock(m_timerMutex);
    return m_keepAlive.Update() > kKeepAliveSeconds;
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

void QMBINRequest::Queue(std::span<const uint8_t> frames, bool sound)
{
    if (frames.empty())
        return;
    if (m_role == Role::Local) {
        Buffer copy(frames);
        DeliverFrames(copy, m_fetched);
        return;
    }
    std::lock_guard lock(m_sendMutex);
    (sound ? m_queuedSound : m_queued).AddData(frames);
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
    if (!HasRemoteHost())
        return false;
    m_transport = m_endpoint.MakeTransport(m_host, m_port);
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
    m_linked = true;
    return true;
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
    return m_sent < m_sending.GetSize() || !m_queued.IsEmpty() || !m_queuedSound.IsEmpty();
}

bool QMBINRequest::SendStep()
{
    if (m_role == Role::Local)
        return true;
    if (!m_linked && (m_role != Role::Client || !Connect()))
        return false;
    std::unique_lock lock(m_sendMutex, std::try_to_lock);
    if (!lock)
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

uint32_t QMBINRequest::DeliverFrames(Buffer& source, Inbox& inbox)
{
    uint32_t consumed = 0;
    while (true) {
        const std::optional<uint32_t> start = FindFrame(source, consumed);
        if (!start) {
            // Keep what may be the start of a tag.
            const uint32_t size = source.GetSize();
            consumed = std::max(consumed, size > 3 ? size - 3 : 0u);
            return consumed;
        }
        consumed = *start;
        QMBINFrame frame;
        const auto rest = source.GetBytes().subspan(*start);
        const FrameRead read = ReadFrame(rest, frame);
        if (read == FrameRead::Incomplete)
            return consumed;
        if (read == FrameRead::Oversized) {
            m_oversized = true;
            return source.GetSize();
        }
        const auto whole = rest.first(kFrameHeaderSize + frame.header.length);
        consumed += uint32_t(whole.size());

        if (m_role == Role::ServedClient && !m_greeted) {
            const bool system = frame.header.kind == QMBINFrameKind::System;
            const auto command = QMBINCommand(frame.header.secondID);
            if (system && command == QMBINCommand::Hello) {
                const std::optional<uint32_t> key = ReadHelloRequest(frame.payload);
                if (!key || !m_endpoint.AcceptsApplicationKey(*key))
                    continue;
                m_greeted = true;
            } else if (!system || command != QMBINCommand::Ping) {
                continue;
            }
        }
        switch (frame.header.kind) {
        case QMBINFrameKind::System: inbox.system.AddData(whole); break;
        case QMBINFrameKind::UserMessage:
        case QMBINFrameKind::SceneMessage:
        case QMBINFrameKind::BroadcastMessage: inbox.messages.AddData(whole); break;
        case QMBINFrameKind::Sound: inbox.sound.AddData(whole); break;
        default: break;
        }
    }
}

} // namespace Corvane::ClientCore
