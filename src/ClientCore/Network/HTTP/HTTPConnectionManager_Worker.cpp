// The worker's side: connecting, and moving bytes while the descriptors are ready.
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"

#include <poll.h>
#include <unistd.h>

namespace Corvane::ClientCore {

namespace {

constexpr int kIdleWaitMs = 500;

struct Watched {
    uint64_t requestID;
    bool buffered; // a TLS layer holds bytes already
};

HTTPRequest* FindByID(Array<Owned<HTTPRequest>>& channels, uint64_t id)
{
    for (Owned<HTTPRequest>& request : channels) {
        if (request && request->GetID() == id)
            return request.get();
    }
    return nullptr;
}

struct PendingConnect {
    uint64_t requestID;
    Socket::Settings settings;
};

} // namespace

// The name lookup and the handshakes wait outside the lock, and apart from the worker's loop.
class HTTPConnectionManager::Connector final : public Thread {
public:
    Connector(HTTPConnectionManager& manager, PendingConnect connect)
        : m_manager(manager), m_connect(std::move(connect))
    {
        SetName("HTTPConnector");
    }
    ~Connector() override { Join(); }

private:
    void Run() override { m_manager.Connect(m_connect.requestID, std::move(m_connect.settings)); }

    HTTPConnectionManager& m_manager;
    PendingConnect m_connect;
};

void HTTPConnectionManager::Connect(uint64_t requestID, Socket::Settings settings)
{
    Owned<Socket> socket = MakeOwned<Socket>();
    if (socket) {
        settings.cancel = &m_cancelConnects;
        socket->Configure(std::move(settings));
        socket->Connect();
    }
    {
        const std::scoped_lock lock(m_mutex);
        if (HTTPRequest* request = FindByID(m_channels, requestID))
            request->AttachConnection(std::move(socket));
    }
    Wake();
}

void HTTPConnectionManager::Run()
{
    Array<pollfd> descriptors;
    Array<Watched> watched;
    Array<PendingConnect> connects;
    // Destroyed after the lock below is let go, so that a connector that is still handing over can finish.
    Array<Owned<Connector>> connectors;
    for (;;) {
        for (uint32_t index = connectors.GetCount(); index-- > 0;) {
            if (!connectors[index]->IsRunning())
                connectors.RemoveAt(index);
        }
        descriptors.RemoveAll();
        watched.RemoveAll();
        connects.RemoveAll();
        bool anyLive = false;
        {
            const std::scoped_lock lock(m_mutex);
            if (m_stopping)
                return;
            for (Owned<HTTPRequest>& request : m_channels) {
                if (!request || request->IsInactive() || request->IsDeferred())
                    continue;
                anyLive = true;
                if (request->NeedsConnection()) {
                    request->MarkConnecting();
                    connects.Add({request->GetID(), request->GetConnection()});
                } else if (request->IsConnected() && !request->IsComplete() && !request->IsBroken()) {
                    // One that has read far enough ahead is left until the main thread has taken its bytes, and
                    // wakes this loop; until then its connection holds the rest.
                    const bool reads = request->TakesInput();
                    const short events = short((reads ? POLLIN : 0) | (request->IsSendPending() ? POLLOUT : 0));
                    if (events == 0)
                        continue;
                    descriptors.Add({.fd = request->GetDescriptor(), .events = events, .revents = 0});
                    watched.Add({request->GetID(), reads && request->HasBufferedInput()});
                }
            }
        }
        if (!anyLive && connectors.IsEmpty())
            return;

        for (PendingConnect& connect : connects) {
            Owned<Connector> connector = MakeOwned<Connector>({}, *this, connect);
            if (connector && connector->Start())
                connectors.Add(std::move(connector));
            else
                Connect(connect.requestID, std::move(connect.settings)); // without a thread to give, here
        }

        const bool buffered = std::ranges::any_of(watched, &Watched::buffered);
        descriptors.Add({.fd = m_wakeUp, .events = POLLIN, .revents = 0});
        if (poll(descriptors.GetData(), descriptors.GetCount(), buffered ? 0 : kIdleWaitMs) < 0 && errno != EINTR)
            return;
        if (descriptors.GetLast().revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeUp, &count, sizeof(count));
        }

        // One request at a time, so that the main thread's attempts at the lock find it free most of the time.
        for (uint32_t index = 0; index < watched.GetCount(); ++index) {
            const short ready = descriptors[index].revents;
            const std::scoped_lock lock(m_mutex);
            HTTPRequest* request = FindByID(m_channels, watched[index].requestID);
            if (!request || request->IsInactive())
                continue;
            if (ready & POLLOUT)
                request->SendStep();
            if (ready & (POLLIN | POLLHUP | POLLERR) || watched[index].buffered)
                request->ReceiveStep();
        }
    }
}

} // namespace Corvane::ClientCore
