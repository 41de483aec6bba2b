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

} // namespace

void HTTPConnectionManager::Run()
{
    Array<pollfd> descriptors;
    Array<Watched> watched;
    for (;;) {
        std::optional<uint64_t> connectID;
        Socket::Settings settings;
        descriptors.RemoveAll();
        watched.RemoveAll();
        bool anyLive = false;
        {
            const std::scoped_lock lock(m_mutex);
            if (m_stopping)
                return;
            for (Owned<HTTPRequest>& request : m_channels) {
                if (!request || request->IsInactive() || request->IsDeferred())
                    continue;
                anyLive = true;
                if (!connectID && request->NeedsConnection()) {
                    request->MarkConnecting();
                    connectID = request->GetID();
                    settings = request->GetConnection();
                } else if (request->IsConnected() && !request->IsComplete() && !request->IsBroken()) {
                    const short events = short(POLLIN | (request->IsSendPending() ? POLLOUT : 0));
                    descriptors.Add({.fd = request->GetDescriptor(), .events = events, .revents = 0});
                    watched.Add({request->GetID(), request->HasBufferedInput()});
                }
            }
        }
        if (!anyLive)
            return;

        if (connectID) {
            // Outside the lock: the main thread goes on while the name lookup and the handshakes wait.
            Owned<Socket> socket = MakeOwned<Socket>();
            if (socket) {
                settings.cancel = &m_cancelConnects;
                socket->Configure(std::move(settings));
                socket->Connect();
            }
            const std::scoped_lock lock(m_mutex);
            if (HTTPRequest* request = FindByID(m_channels, *connectID))
                request->AttachConnection(std::move(socket));
            continue;
        }

        const bool buffered = std::ranges::any_of(watched, &Watched::buffered);
        descriptors.Add({.fd = m_wakeUp, .events = POLLIN, .revents = 0});
        if (poll(descriptors.GetData(), descriptors.GetCount(), buffered ? 0 : kIdleWaitMs) < 0 && errno != EINTR)
            return;
        if (descriptors.GetLast().revents & POLLIN) {
            uint64_t count;
            [[maybe_unused]] const ssize_t read = ::read(m_wakeUp, &count, sizeof(count));
        }

        const std::scoped_lock lock(m_mutex);
        for (uint32_t index = 0; index < watched.GetCount(); ++index) {
            const short ready = descriptors[index].revents;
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
