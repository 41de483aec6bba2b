// The worker: connecting and reconnecting, accepting, and moving bytes while the descriptors are ready.
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <chrono>
#include <poll.h>
#include <unistd.h>

namespace Corvane::ClientCore {

namespace {

using Role = QMBINRequest::Role;

// Bounds the wait, so that retries and a search go on while nothing moves.
constexpr int kIdleWaitMs = 100;

double SystemNow()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

void QMBINConnectionManager::Run()
{
    const bool peerSession = m_mode == TransportMode::PeerSession;
    if (m_mode != TransportMode::Sockets && !peerSession)
        return;
    bool ended = false;
    while (!m_stopping && !ended)
        ended = !RunPass(peerSession);
    // A loop that ended by itself leaves no connection: the main thread clears the statuses. It is told so also when
    // it asked the loop to stop as the loop ended, since that stop may keep the connections and the statuses.
    if (ended)
        Post(Event::Kind::Ended, nullptr);
}

void QMBINConnectionManager::DiscoveryStep()
{
    m_discovery.Step();
}

void QMBINConnectionManager::TakeSnapshot()
{
    m_snapshot.RemoveAll();
    std::scoped_lock lock(m_listMutex, m_acceptMutex);
    ++m_snapshots;
    for (const Owned<QMBINRequest>& request : m_requests)
        m_snapshot.Add(request.get());
    for (const Owned<QMBINRequest>& request : m_accepted)
        m_snapshot.Add(request.get());
}

// A connection that never greets holds a descriptor and memory; those that are many, or slow, are let go, the oldest
// first, so that a client that greets at once gets in whatever others do.
void QMBINConnectionManager::AcceptConnections(Array<QMBINRequest*>& pending)
{
    uint32_t evicted = 0;
    // One that greeted while the worker waited is no longer waiting.
    const auto evictOldest = [&] {
        while (!pending.IsEmpty()) {
            QMBINRequest* oldest = pending[0];
            pending.RemoveAt(0);
            if (oldest->HasGreeted() || !oldest->IsLinked())
                continue;
            oldest->Close();
            ++evicted;
            return;
        }
    };
    for (uint32_t accepts = 0; accepts < kMostAcceptsPerPass && !m_stopping; ++accepts) {
        uint32_t peerAddress = 0;
        Owned<Transport> accepted = m_listener->Accept(peerAddress);
        if (!accepted) {
            if (m_listener->HasAcceptFailed()) {
                // Out of descriptors: one that waits for nothing frees one, and the listener rests a moment rather
                // than fail again at once.
                evictOldest();
                m_acceptPausedUntil = SystemNow() + kAcceptPauseSeconds;
            }
            break;
        }
        if (pending.GetCount() >= kMaxPendingConnections)
            evictOldest();
        Owned<QMBINRequest> request = MakeRequest(Role::ServedClient, false);
        if (!request)
            break;
        request->Adopt(std::move(accepted), peerAddress);
        pending.Add(request.get());
        m_snapshot.Add(request.get());
        std::scoped_lock lock(m_acceptMutex);
        m_accepted.Add(std::move(request));
    }
    if (evicted)
        Log::WarningF(LogCategory::Network, "%u session connections that had not greeted were closed to make room",
                      evicted);
}

bool QMBINConnectionManager::RunPass(bool peerSession)
{
    if (IsSearching())
        DiscoveryStep();

    TakeSnapshot();
    Array<pollfd>& descriptors = m_descriptors;
    Array<QMBINRequest*>& polled = m_polled;
    Array<QMBINRequest*>& pending = m_pending;
    descriptors.RemoveAll();
    polled.RemoveAll();
    pending.RemoveAll();
    QMBINRequest* connect = nullptr;
    bool reconnect = false;
    bool retryDue = false;
    bool ready = false; // something to do without waiting
    // The set is the main thread's to change, but only with the worker stopped does it touch the listener and the
    // own connections.
    const bool listening = m_listener && m_listener->IsLinked();
    if ((!listening && m_main && m_main->IsClosed()) || (m_voice && m_voice->IsClosed()))
        return false;
    uint32_t awaitingBind = 0;
    for (const QMBINRequest* request : m_snapshot)
        awaitingBind += request->GetRole() == Role::ServedClient && request->HasGreeted() && !request->IsBound() &&
                        request->IsLinked();
    const bool accepting = listening && awaitingBind < kMaxAwaitingBind && SystemNow() >= m_acceptPausedUntil;
    // A peer session's listener has no descriptor: it says when a peer waits.
    if (accepting)
        descriptors.Add({.fd = m_listener->GetDescriptor(), .events = POLLIN, .revents = 0});
    ready = accepting && m_listener->HasBufferedInput();

    uint32_t timedOut = 0;
    for (QMBINRequest* request : m_snapshot) {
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
        // Only a peer that has not greeted is on the clock: one that has waits for the main thread to bind it,
        // however long that takes.
        if (request->GetRole() == Role::ServedClient && !request->HasGreeted()) {
            if (request->UpdateLinkTimer() > QMBINRequest::kGreetingSeconds) {
                request->Close();
                ++timedOut;
                continue;
            }
            pending.Add(request);
        }
        // A peer session's connection has no descriptor to say that it can take bytes: it always can.
        const bool output = request->HasPendingOutput();
        // One whose frames wait for the main thread is not read meanwhile, nor heard hanging up.
        const bool input = request->WantsInput();
        if (request->HasUndelivered() || (input && request->HasBufferedInput()) || request->IsDropping() ||
            (peerSession && output))
            ready = true;
        const short events = short((input ? POLLIN : 0) | (output ? POLLOUT : 0));
        descriptors.Add({.fd = input || output ? request->GetDescriptor() : -1, .events = events, .revents = 0});
        polled.Add(request);
    }
    if (timedOut)
        Log::MessageF(LogCategory::Network, "%u session connections closed: no greeting within %g s", timedOut,
                      double(QMBINRequest::kGreetingSeconds));

    if (connect) {
        // The main thread goes on while the connection is made.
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
    // What is queued from here on wakes the worker again; what was queued before is seen below.
    m_wakePending = false;

    const uint32_t first = descriptors.GetCount() - polled.GetCount() - 1;
    if (first == 1 && (descriptors[0].revents & POLLIN || m_listener->HasBufferedInput()))
        AcceptConnections(pending);
    for (uint32_t index = 0; index < polled.GetCount() && !m_stopping; ++index) {
        // Only the main thread removes a connection, and destroys it only once a later pass has begun.
        QMBINRequest& request = *polled[index];
        if (!request.IsLinked())
            continue; // made room for another
        const short revents = peerSession ? short(POLLIN | POLLOUT) : descriptors[first + index].revents;
        bool failed = false;
        if (revents & (POLLIN | POLLHUP | POLLERR) || request.HasUndelivered() || request.HasBufferedInput() ||
            request.IsDropping())
            failed = !request.ReceiveStep();
        if (!failed && (revents & POLLOUT || request.HasPendingOutput()))
            failed = !request.SendStep();
        if (failed)
            request.CountFailure();
    }
    return true;
}

} // namespace Corvane::ClientCore
