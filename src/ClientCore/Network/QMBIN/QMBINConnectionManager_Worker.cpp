// The worker: connecting and reconnecting, accepting, and moving bytes while the descriptors are ready.
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <poll.h>
#include <unistd.h>

namespace Corvane::ClientCore {

namespace {

using Role = QMBINRequest::Role;

// Bounds the wait, so that retries and a search go on while nothing moves.
constexpr int kIdleWaitMs = 100;

} // namespace

void QMBINConnectionManager::Run()
{
    const bool peerSession = m_mode == TransportMode::PeerSession;
    if (m_mode != TransportMode::Sockets && !peerSession)
        return;
    while (!m_stopping && RunPass(peerSession)) {
    }
    // A loop that ended by itself leaves no connection: the main thread clears the statuses.
    if (!m_stopping)
        Post(Event::Kind::Ended, nullptr);
}

void QMBINConnectionManager::DiscoveryStep()
{
    m_discovery.Step();
}

bool QMBINConnectionManager::RunPass(bool peerSession)
{
    if (IsSearching())
        DiscoveryStep();

    Array<pollfd>& descriptors = m_descriptors;
    Array<QMBINRequest*>& polled = m_polled;
    descriptors.RemoveAll();
    polled.RemoveAll();
    QMBINRequest* connect = nullptr;
    bool reconnect = false;
    bool retryDue = false;
    bool ready = false; // something to do without waiting
    {
        std::scoped_lock lock(m_listMutex);
        const bool listening = m_listener && m_listener->IsLinked();
        if ((!listening && m_main && m_main->IsClosed()) || (m_voice && m_voice->IsClosed()))
            return false;
        // A peer session's listener has no descriptor: it says when a peer waits.
        if (listening)
            descriptors.Add({.fd = m_listener->GetDescriptor(), .events = POLLIN, .revents = 0});
        ready = listening && m_listener->HasBufferedInput();

        for (const Owned<QMBINRequest>& entry : m_requests) {
            QMBINRequest* request = entry.get();
            const bool own = request == m_main || request == m_voice;
            if (own && (m_serving || !request->HasRemoteHost()))
                continue;
            if (request == m_voice && !request->IsLinked() && !request->HasPendingSound())
                continue;
            if (request->GetRole() == Role::Client && !request->IsClosed() && !request->IsLinked() &&
                request->GetFailureCount() == 0) {
                connect = request;
                break;
            }
            if (request->GetFailureCount() != 0 && request->GetRole() == Role::Client) {
                const float sinceFailure = request->UpdateRetryTimer();
                if (sinceFailure < kRetrySeconds) {
                    retryDue = true;
                    continue;
                }
                if (request->IsVoice() || sinceFailure > request->UpdateKeepAliveTimer()) {
                    // Data arrived after the failure; the voice connection is made again when sound waits.
                    request->ResetFailures();
                } else if (request->GetFailureCount() > kMaxReconnects) {
                    request->SetGivenUp(true);
                    continue;
                } else if (request == m_main) {
                    connect = request;
                    reconnect = true;
                    break;
                }
            }
            if (request->IsClosed() || !request->IsLinked())
                continue;
            // A peer session's connection has no descriptor to say that it can take bytes: it always can.
            if (request->HasUndelivered() || request->HasBufferedInput() ||
                (peerSession && request->HasPendingOutput()))
                ready = true;
            const short events = short(POLLIN | (request->HasPendingOutput() ? POLLOUT : 0));
            descriptors.Add({.fd = request->GetDescriptor(), .events = events, .revents = 0});
            polled.Add(request);
        }
    }

    if (connect) {
        // Outside the lock: the main thread goes on while the connection is made.
        if (reconnect ? connect->Reconnect() : connect->Connect()) {
            connect->ResetKeepAlive();
            Post(reconnect ? Event::Kind::Relinked : Event::Kind::Linked, connect);
        } else if (reconnect || !connect->IsClosed()) {
            connect->CountFailure();
        }
        return true;
    }
    if (descriptors.IsEmpty() && !retryDue && !m_serving && !IsSearching())
        return false;

    // A peer session's connections and listener have no descriptors: its controller wakes the worker when a peer
    // joins or bytes arrive.
    descriptors.Add({.fd = m_wakeUp, .events = POLLIN, .revents = 0});
    if (poll(descriptors.GetData(), descriptors.GetCount(), ready ? 0 : kIdleWaitMs) < 0 && errno != EINTR)
        return false;
    if (descriptors.GetLast().revents & POLLIN) {
        uint64_t count;
        [[maybe_unused]] const ssize_t read = ::read(m_wakeUp, &count, sizeof(count));
    }

    std::scoped_lock lock(m_listMutex);
    const uint32_t first = descriptors.GetCount() - polled.GetCount() - 1;
    if (first == 1 && m_listener && (descriptors[0].revents & POLLIN || m_listener->HasBufferedInput())) {
        uint32_t peerAddress = 0;
        while (Owned<Transport> accepted = m_listener->Accept(peerAddress)) {
            Owned<QMBINRequest> request = MakeRequest(Role::ServedClient, false);
            if (!request)
                break;
            request->Adopt(std::move(accepted), peerAddress);
            m_requests.Add(std::move(request));
        }
    }
    for (uint32_t index = 0; index < polled.GetCount() && !m_stopping; ++index) {
        // Only the main thread removes a connection, and only one that has failed, which is never polled.
        QMBINRequest& request = *polled[index];
        const short revents = peerSession ? short(POLLIN | POLLOUT) : descriptors[first + index].revents;
        bool failed = false;
        if (revents & (POLLIN | POLLHUP | POLLERR) || request.HasUndelivered() || request.HasBufferedInput())
            failed = !request.ReceiveStep();
        if (!failed && (revents & POLLOUT || request.HasPendingOutput()))
            failed = !request.SendStep();
        if (!failed)
            continue;
        request.CountFailure();
        // A server cannot call its client back: the client is gone.
        if (request.GetRole() == Role::ServedClient && request.GetFailureCount() == 1)
            Post(Event::Kind::Lost, &request);
    }
    return true;
}

} // namespace Corvane::ClientCore
